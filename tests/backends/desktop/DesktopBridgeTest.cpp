#include "backends/desktop/DesktopBridge.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "AddonFiles.h"
#include "backends/desktop/DesktopBackend.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/bridge/EnginePlayer.h"
#include "platform/bridge/InterfaceProxy.h"
#include "platform/bridge/ObjectHandle.h"
#include "platform/engine/Application.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/Log.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;
using bridge::ClassHandle;
using bridge::ObjectHandle;
using bridge::Result;
using bridge::Value;

constexpr const char* kPlugin = "com.mcpe.mcplugin.PluginMinecraft";
constexpr const char* kCallbackInterface = "com.mcpe.mcplugin.McPluginCallback";
constexpr const char* kOpener = "com.addonshowcase.ContentOpener";

// Stands for the app's callback proxy: records each call and the thread it came on.
class RecordingCallback : public bridge::InterfaceProxy {
public:
    struct Call {
        std::string method;
        std::string message;
        std::thread::id thread;
    };

    explicit RecordingCallback(std::string interfaceName = kCallbackInterface)
        : InterfaceProxy(std::move(interfaceName)) {}

    Result<void> Invoke(std::string_view method, std::span<const Value> args) override {
        std::lock_guard lock(m_mutex);
        std::string message;
        if (!args.empty()) {
            if (const auto* text = std::get_if<std::string>(&args[0]))
                message = *text;
        }
        m_calls.push_back({std::string(method), message, std::this_thread::get_id()});
        return Result<void>::Ok();
    }
    std::string ToString() const override { return "RecordingCallback"; }

    std::vector<Call> Calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

ObjectHandle Activity() {
    auto player = ClassHandle::Find(bridge::kPlayerClassName);
    EXPECT_TRUE(player) << player.Error();
    if (!player)
        return {};
    auto activity = player.Value().GetStaticObject(bridge::kCurrentActivityField);
    EXPECT_TRUE(activity) << activity.Error();
    return activity ? std::move(activity.Value()) : ObjectHandle();
}

class DesktopBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetPersistentDataPath((dir / "data").string());
        fs::create_directories(gameDir);
        addontest::WriteZip(addon, addontest::TwoPacks());
        Start({gameDir, false, {"com.example.tools"}});
    }
    void TearDown() override { desktopBridge.reset(); }

    void Start(const desktop::DesktopBridgeOptions& options) {
        desktopBridge.reset();
        desktopBridge = desktop::InstallDesktopBridge(options);
    }

    // The plugin object after "Init", as the app's installer makes it.
    ObjectHandle Plugin() {
        auto plugin = ObjectHandle::New(kPlugin);
        EXPECT_TRUE(plugin) << plugin.Error();
        if (!plugin)
            return {};
        auto init = plugin.Value().CallStatic("Init", {Activity()});
        EXPECT_TRUE(init) << init.Error();
        return std::move(plugin.Value());
    }

    std::shared_ptr<RecordingCallback> Callbacks(const ObjectHandle& plugin) {
        auto callback = std::make_shared<RecordingCallback>();
        EXPECT_TRUE(callback->Register());
        EXPECT_TRUE(plugin.CallStatic("SetCallbacks", {*callback}));
        return callback;
    }

    const std::string authority = engine::Application::Identifier() + ".provider";
    storage_test::TempDir dir;
    fs::path gameDir = dir / "game";
    fs::path addon = dir / "addon.mcaddon";
    engine::ScopedLogCapture log;
    std::unique_ptr<desktop::DesktopBridge> desktopBridge;
};

TEST_F(DesktopBridgeTest, ApplyModImportsAndAnswersOnThePluginsOwnThread) {
    ObjectHandle plugin = Plugin();
    auto callback = Callbacks(plugin);
    ASSERT_TRUE(plugin.CallStatic("ApplyMod", {addon.string(), "My World", authority}));
    ASSERT_TRUE(desktopBridge->WaitUntilIdle());

    auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "onSuccess");
    EXPECT_EQ(calls[0].thread, desktopBridge->PluginThreadId());
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(fs::exists(gameDir / "behavior_packs" / addontest::kBpUuid / "manifest.json"));
    EXPECT_TRUE(fs::exists(gameDir / "resource_packs" / addontest::kRpUuid / "manifest.json"));
    EXPECT_EQ(desktopBridge->ApplyModCalls(),
              (std::vector<desktop::ApplyModCall>{{addon.string(), "My World", authority}}));
    EXPECT_EQ(engine::ExternalWork::Pending(), 0);
}

TEST_F(DesktopBridgeTest, ApplyModReportsEachFailureThroughOnError) {
    addontest::WriteFile(dir / "text.mcaddon", "not an archive");
    addontest::WriteZip(dir / "bomb.mcaddon", {{"BP/manifest.json", addontest::Manifest("data")},
                                               {"BP/zeros", "", true, 2 << 20}});
    struct Case {
        std::string path;
        std::string saveName;
        std::string authority;
        bool gameInstalled;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {addon.string(), "World", authority, false, "Minecraft is not installed"},
        {(dir / "text.mcaddon").string(), "World", authority, true,
         "text.mcaddon is not an add-on archive"},
        {(dir / "missing.mcaddon").string(), "World", authority, true, "cannot read"},
        {addon.string(), "World", "com.other.app.provider", true,
         "unknown content-provider authority \"com.other.app.provider\""},
        {addon.string(), "../World", authority, true, "invalid save-file name \"../World\""},
        {(dir / "bomb.mcaddon").string(), "World", authority, true,
         "bomb.mcaddon: BP/zeros inflates 2097152 bytes from"},
    };
    ObjectHandle plugin = Plugin();
    auto callback = Callbacks(plugin);
    for (const Case& c : cases) {
        desktopBridge->SetNoMinecraft(!c.gameInstalled);
        ASSERT_TRUE(plugin.CallStatic("ApplyMod", {c.path, c.saveName, c.authority}));
        ASSERT_TRUE(desktopBridge->WaitUntilIdle());
        auto calls = callback->Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().method, "onError");
        EXPECT_NE(calls.back().message.find(c.reason), std::string::npos) << calls.back().message;
    }
    EXPECT_EQ(callback->Calls().size(), cases.size()) << "one answer per ApplyMod";
    EXPECT_TRUE(fs::is_empty(gameDir));
    EXPECT_FALSE(fs::exists(dir / "World"));
}

TEST_F(DesktopBridgeTest, ApplyModReportsTooLittleFreeSpace) {
    desktop::DesktopBridgeOptions options{.minecraftDir = gameDir};
    options.game.freeSpace = [](const fs::path&) { return std::optional<std::uint64_t>(1000); };
    Start(options);
    ObjectHandle plugin = Plugin();
    auto callback = Callbacks(plugin);
    ASSERT_TRUE(plugin.CallStatic("ApplyMod", {addon.string(), "World", authority}));
    ASSERT_TRUE(desktopBridge->WaitUntilIdle());
    auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "onError");
    EXPECT_NE(calls[0].message.find("not enough free space in " + gameDir.string()),
              std::string::npos)
        << calls[0].message;
    EXPECT_TRUE(fs::is_empty(gameDir));
}

// What a killed import left is swept when the bridge (the app) starts, before any import.
TEST_F(DesktopBridgeTest, TheGameFolderIsSweptAtStart) {
    desktopBridge.reset();
    fs::create_directories(gameDir / ".import-12" / "behavior_packs" / addontest::kBpUuid);
    fs::create_directories(gameDir / ".Glimmer Caves.import-3");
    fs::create_directories(gameDir / "Glimmer Caves");
    Start({.minecraftDir = gameDir});
    EXPECT_EQ(addontest::FilesBelow(gameDir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(gameDir / ".import-12"));
    EXPECT_FALSE(fs::exists(gameDir / ".Glimmer Caves.import-3"));
    EXPECT_TRUE(fs::is_directory(gameDir / "Glimmer Caves")) << "not a leftover";
    EXPECT_TRUE(log->Contains("Minecraft: cleared 2 leftovers of interrupted imports in " +
                              gameDir.string()));
}

TEST_F(DesktopBridgeTest, CallsAreCheckedAgainstThePluginsSignatures) {
    auto plugin = ObjectHandle::New(kPlugin);
    ASSERT_TRUE(plugin);
    const ObjectHandle& p = plugin.Value();
    struct Case {
        Result<void> result;
        const char* reason;
    };
    auto boolCall = [](Result<bool> r) {
        return r ? Result<void>::Ok() : Result<void>::Fail(r.Error());
    };
    const Case beforeInit[] = {
        {boolCall(p.CallStatic<bool>("IsMcpeInstalled")), "Init was not called"},
        {p.CallStatic("ApplyMod", {"a", "b", "c"}), "Init was not called"},
        {p.CallStatic("Init", {"not an activity"}), "argument 1 must be object, given string"},
        {p.CallStatic("Init", {p}), "needs the current activity"},
    };
    for (const Case& c : beforeInit) {
        ASSERT_FALSE(c.result) << c.reason;
        EXPECT_NE(c.result.Error().find(c.reason), std::string::npos) << c.result.Error();
    }
    ASSERT_TRUE(p.CallStatic("Init", {Activity()}));
    const Case afterInit[] = {
        {p.CallStatic("ApplyMod", {"only", "two"}), "takes 3 argument(s), given 2"},
        {p.CallStatic("ApplyMod", {"a", true, "c"}), "argument 2 must be string, given bool"},
        {p.CallStatic("IsMcpeInstalled"), "returns bool, called for void"},
        {boolCall(p.CallStatic<bool>("ApplyMod", {"a", "b", "c"})),
         "returns void, called for bool"},
        {p.CallStatic("Apply"), "PluginMinecraft.Apply: no such static method"},
        {p.CallStatic("SetCallbacks", {Activity()}), "needs a com.mcpe.mcplugin.McPluginCallback"},
        {p.CallStatic("ApplyMod", {nullptr, "b", "c"}), "null argument"},
    };
    for (const Case& c : afterInit) {
        ASSERT_FALSE(c.result) << c.reason;
        EXPECT_NE(c.result.Error().find(c.reason), std::string::npos) << c.result.Error();
    }
    EXPECT_FALSE(ObjectHandle::New(kPlugin, {"argument"}));
    auto stranger = std::make_shared<RecordingCallback>("com.example.Unknown");
    EXPECT_FALSE(stranger->Register()) << "only declared interfaces can be implemented";
}

TEST_F(DesktopBridgeTest, QueriesAnswerFromTheGameFolderAndTheAppList) {
    ObjectHandle plugin = Plugin();
    auto installed = [&] {
        auto r = plugin.CallStatic<bool>("IsMcpeInstalled");
        EXPECT_TRUE(r) << r.Error();
        return r && r.Value();
    };
    EXPECT_TRUE(installed());
    desktopBridge->SetNoMinecraft(true);
    EXPECT_FALSE(installed());
    desktopBridge->SetNoMinecraft(false);
    fs::remove(gameDir);
    EXPECT_FALSE(installed()) << "the game is its folder";

    auto app = [&](const char* package) {
        auto r = plugin.CallStatic<bool>("IsAppInstalled", {package});
        return r && r.Value();
    };
    EXPECT_TRUE(app("com.example.tools"));
    EXPECT_FALSE(app("com.example.other"));
    desktopBridge->SetInstalledApps({"com.example.other"});
    EXPECT_TRUE(app("com.example.other"));

    ASSERT_TRUE(plugin.CallStatic("OpenAppByName", {"com.example.other"}));
    EXPECT_EQ(desktopBridge->LaunchedApps(), std::vector<std::string>{"com.example.other"});
    EXPECT_TRUE(log->Contains("PluginMinecraft: would launch com.example.other"));
}

TEST_F(DesktopBridgeTest, GameFolderOptions) {
    const fs::path dataGame = dir / "data" / "minecraft";
    Start({});
    EXPECT_EQ(desktopBridge->MinecraftDir(), dataGame);
    EXPECT_TRUE(fs::is_directory(dataGame)) << "the default folder is made on first run";
    {
        ObjectHandle plugin = Plugin();
        EXPECT_TRUE(plugin.CallStatic<bool>("IsMcpeInstalled").Value());
    }
    fs::remove(dataGame);
    Start({{}, true, {}});
    EXPECT_FALSE(fs::exists(dataGame)) << "no folder is made for a game that is not there";
    {
        ObjectHandle plugin = Plugin();
        EXPECT_FALSE(plugin.CallStatic<bool>("IsMcpeInstalled").Value());
    }
    Start({dir / "elsewhere", false, {}});
    EXPECT_FALSE(fs::exists(dir / "elsewhere")) << "a given folder is the game's to make";
}

TEST_F(DesktopBridgeTest, OpenContentImportsUnderTheFileNameAndReportsNothing) {
    auto opener = ClassHandle::Find(kOpener);
    ASSERT_TRUE(opener) << opener.Error();
    ObjectHandle activity = Activity();
    ASSERT_TRUE(opener.Value().CallStatic("OpenContent", {activity, addon.string()}));
    ASSERT_TRUE(desktopBridge->WaitUntilIdle());
    EXPECT_TRUE(fs::exists(gameDir / "behavior_packs" / addontest::kBpUuid / "manifest.json"));
    EXPECT_TRUE(fs::exists(gameDir / "resource_packs" / addontest::kRpUuid / "manifest.json"));
    EXPECT_TRUE(log->Contains("Minecraft: imported addon.mcaddon: behavior_packs/" +
                              std::string(addontest::kBpUuid) + ", resource_packs/" +
                              addontest::kRpUuid));
    EXPECT_EQ(desktopBridge->OpenContentCalls(), std::vector<std::string>{addon.string()});

    EXPECT_FALSE(opener.Value().CallStatic("OpenContent", {addon.string(), addon.string()}));
    EXPECT_FALSE(opener.Value().CallStatic("OpenContent", {opener.Value(), addon.string()}));

    desktopBridge->SetNoMinecraft(true);
    ASSERT_TRUE(opener.Value().CallStatic("OpenContent", {activity, addon.string()}));
    EXPECT_TRUE(log->Contains("ContentOpener: no app can open " + addon.string()));
}

TEST_F(DesktopBridgeTest, AnswersWithoutAListenerAreLoggedNotLost) {
    ObjectHandle plugin = Plugin();
    ASSERT_TRUE(plugin.CallStatic("ApplyMod", {addon.string(), "A", authority}));
    ASSERT_TRUE(desktopBridge->WaitUntilIdle());
    EXPECT_TRUE(log->Contains("PluginMinecraft: ApplyMod ended with no callbacks set"));

    auto callback = Callbacks(plugin);
    callback.reset();  // the app dropped its proxy; the plugin still holds the reference
    ASSERT_TRUE(plugin.CallStatic("ApplyMod", {addon.string(), "B", authority}));
    ASSERT_TRUE(desktopBridge->WaitUntilIdle());
    EXPECT_TRUE(log->Contains(
        "PluginMinecraft: callback failed: com.mcpe.mcplugin.McPluginCallback.onSuccess: the proxy "
        "is gone"));
}

TEST_F(DesktopBridgeTest, HandlesAndShutdownGiveEverythingBack) {
    auto backend = std::dynamic_pointer_cast<desktop::DesktopBackend>(bridge::GetBackend());
    ASSERT_TRUE(backend);
    {
        ObjectHandle first = Activity();
        ObjectHandle second = Activity();
        EXPECT_EQ(first.ToString(), second.ToString()) << "one activity for the run";
        ObjectHandle plugin = Plugin();
        auto callback = Callbacks(plugin);
        // Queued answers hold pending work until the plugin's thread is stopped.
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(plugin.CallStatic(
                "ApplyMod",
                {addon.string(), std::string("S").append(std::to_string(i)), authority}));
        }
        desktopBridge.reset();
        EXPECT_EQ(engine::ExternalWork::Pending(), 0) << "dropped answers release their work";
        EXPECT_FALSE(bridge::GetBackend());
        // The backend outlives the bridge while handles hold it; a call now fails cleanly.
        auto late = plugin.CallStatic("ApplyMod", {addon.string(), "late", authority});
        ASSERT_FALSE(late);
        EXPECT_NE(late.Error().find("shut down"), std::string::npos) << late.Error();
        EXPECT_GT(backend->LiveReferences(), 0u);
    }
    EXPECT_EQ(backend->LiveReferences(), 0u);
}

}  // namespace

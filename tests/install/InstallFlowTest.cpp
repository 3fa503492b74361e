#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "InstallTestSupport.h"
#include "core/Core.h"
#include "platform/engine/GameObject.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/TextMeshLabel.h"

namespace {

using installtest::InstallFixture;
namespace fs = std::filesystem;

// The managers' object as the app's scene has it, the two install buttons and the screens an
// install shows. The add-on's names are the app's own.
const char* kInstallScene = R"({"objects": [
  {"name": "Managers", "components": [
     {"type": "Core", "modName": "glimmer-caves.mcaddon", "modFileName": "Glimmer Caves"},
     {"type": "WindowsManager", "privacyPolicyScreen": "UI/Policy", "mainMenuScreen": "UI/Menu",
      "watchAdPopup": "UI/WatchAd", "installMinecraftPopup": "UI/InstallMinecraft",
      "savingScreen": "UI/Saving", "savingResult": "UI/SaveResult"},
     {"type": "SoundsManager"}, {"type": "AdsManager"}, {"type": "ConnectionHandlers"},
     {"type": "TweenController"}]},
  {"name": "UI", "children": [
    {"name": "Policy", "components": [{"type": "ScreenGroup"}]},
    {"name": "Menu", "components": [{"type": "ScreenGroup"},
       {"type": "StartMenu", "installBtn": "UI/Menu/Install", "installBtnManual": "UI/Menu/Manual"}],
     "children": [{"name": "Install", "components": [{"type": "Button"}]},
                  {"name": "Manual", "components": [{"type": "Button"}]}]},
    {"name": "WatchAd", "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false}]},
    {"name": "InstallMinecraft",
     "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false}]},
    {"name": "SaveResult",
     "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false},
                    {"type": "SaveResultPopup", "resultText": "UI/SaveResult/Text"}],
     "children": [{"name": "Text", "components": [{"type": "TextMeshLabel", "text": "none yet"}]}]},
    {"name": "Saving", "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false},
                                      {"type": "Canvas", "sortingOrder": -1}]}]}
]})";

// The install scene with another add-on name in Core.
std::string SceneWithModName(const std::string& modName) {
    std::string scene = kInstallScene;
    const std::string bundled = std::string("\"") + installtest::kAddonName + "\"";
    scene.replace(scene.find(bundled), bundled.size(), nlohmann::json(modName).dump());
    return scene;
}

// Installs without a connection: the probe goes to a closed loopback port.
class InstallFlow {
public:
    explicit InstallFlow(InstallFixture::Options options = {},
                         const std::string& scene = kInstallScene)
        : app(options) {
        std::string error;
        localization::Localization::Clear();
        localization::Localization::LoadCsv(
            "key,English,Russian\nsave_succ,Saved,Сохранено\nsave_unsucc,Not saved,Не сохранено\n",
            "install.csv", error);
        localization::Localization::SetCurrentLanguage("English");
        app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", "127.0.0.1:1"}});
        auto loaded = app.Scene().LoadFromText(scene);
        loadError = loaded.error;
        core = Core::Instance();
    }
    ~InstallFlow() { localization::Localization::Clear(); }

    void Tap(const char* button) { app.Scene().Find(button)->GetComponent<ui::Button>()->Click(); }
    bool IsShown(const char* path) {
        auto* group = app.Scene().Find(path)->GetComponent<ui::ScreenGroup>();
        return group->Alpha() == 1 && group->BlocksInput();
    }
    std::string ResultText() {
        return app.Scene().Find("UI/SaveResult/Text")->GetComponent<ui::TextMeshLabel>()->GetText();
    }
    int SavingOrder() {
        return app.Scene().Find("UI/Saving")->GetComponent<ui::Canvas>()->SortingOrder();
    }
    // Taps and runs frames until the probe has answered and its handler has acted.
    void Install(const char* button) {
        Tap(button);
        EXPECT_TRUE(core->InstallBlocked);
        EXPECT_TRUE(app.RunUntil([&] { return !core->InstallBlocked; }));
    }

    InstallFixture app;
    std::string loadError;
    Core* core = nullptr;
};

TEST(InstallFlow, InstallWithoutAConnectionOpensTheBundledAddOnInTheGame) {
    InstallFlow flow;
    ASSERT_TRUE(flow.loadError.empty()) << flow.loadError;
    flow.Install("UI/Menu/Install");
    EXPECT_FALSE(flow.IsShown("UI/WatchAd")) << "no offer without a connection";
    EXPECT_EQ(flow.app.bridge->OpenContentCalls(),
              std::vector<std::string>{flow.app.CopiedAddon().string()});
    ASSERT_TRUE(flow.app.bridge->WaitUntilIdle());
    EXPECT_TRUE(installtest::HasBundledPacks(flow.app.gameDir));
    flow.app.engine.RunFor(0.2);
    EXPECT_FALSE(flow.IsShown("UI/SaveResult")) << "the open path reports nothing";
}

TEST(InstallFlow, InstallManuallyWithoutAConnectionAppliesAndShowsTheResult) {
    InstallFlow flow;
    ASSERT_TRUE(flow.loadError.empty()) << flow.loadError;
    installtest::ScopedThreadLog threads;
    flow.Install("UI/Menu/Manual");
    // The flag is clear while the saving popup waits for the plugin.
    EXPECT_TRUE(flow.IsShown("UI/Saving"));
    EXPECT_EQ(flow.SavingOrder(), 9);
    EXPECT_EQ(flow.app.bridge->ApplyModCalls(),
              (std::vector<desktop::ApplyModCall>{{flow.app.CopiedAddon().string(), "Glimmer Caves",
                                                   "com.addonshowcase.app.provider"}}));

    ASSERT_TRUE(flow.app.RunUntil([&] { return flow.IsShown("UI/SaveResult"); }));
    EXPECT_FALSE(flow.IsShown("UI/Saving"));
    EXPECT_EQ(flow.SavingOrder(), -1);
    EXPECT_EQ(flow.ResultText(), "Saved");
    EXPECT_EQ(threads->ThreadOf("MinecraftCallback onSuccess"), std::this_thread::get_id())
        << "Core's handler ran on the main thread";
    EXPECT_TRUE(installtest::HasBundledPacks(flow.app.gameDir));
}

// Both install paths leave one copy of each pack in the game: it knows them by their uuids, not
// by the file or save-file name each path hands over.
TEST(InstallFlow, InstallingBothWaysLeavesOneCopyOfEachPack) {
    InstallFlow flow;
    ASSERT_TRUE(flow.loadError.empty()) << flow.loadError;
    flow.Install("UI/Menu/Install");
    ASSERT_TRUE(flow.app.bridge->WaitUntilIdle());
    flow.Install("UI/Menu/Manual");
    ASSERT_TRUE(flow.app.RunUntil([&] { return flow.IsShown("UI/SaveResult"); }));
    EXPECT_EQ(flow.ResultText(), "Saved");
    EXPECT_EQ(storage_test::EntryNames(flow.app.gameDir),
              (std::vector<std::string>{"behavior_packs", "resource_packs"}));
    EXPECT_EQ(storage_test::EntryNames(flow.app.gameDir / "behavior_packs"),
              std::vector<std::string>{installtest::kBundledBehaviourPack.filename().string()});
    EXPECT_EQ(storage_test::EntryNames(flow.app.gameDir / "resource_packs"),
              std::vector<std::string>{installtest::kBundledResourcePack.filename().string()});
}

// A second managers' object gives itself up without its start sequence, so the plugin's answer
// still reaches the registered Core and the saving popup goes.
TEST(InstallFlow, ACopyOfTheManagersObjectLeavesTheResultToTheFirst) {
    std::string scene = kInstallScene;
    const size_t begin = scene.find(R"({"name": "Managers")");
    const size_t end = scene.find(R"({"name": "UI")");
    std::string copy = scene.substr(begin, end - begin);
    copy.replace(copy.find("Managers"), 8, "Managers2");
    InstallFlow flow({}, scene.insert(end, copy));
    ASSERT_TRUE(flow.loadError.empty()) << flow.loadError;
    flow.Install("UI/Menu/Manual");
    ASSERT_TRUE(flow.app.RunUntil([&] { return flow.IsShown("UI/SaveResult"); }));
    EXPECT_FALSE(flow.IsShown("UI/Saving"));
    EXPECT_EQ(flow.ResultText(), "Saved");
}

TEST(InstallFlow, InstallWithTheGameMissingAsksForTheGameAndLeavesTheFlagClear) {
    InstallFlow flow({.gameInstalled = false});
    ASSERT_TRUE(flow.loadError.empty()) << flow.loadError;
    flow.Tap("UI/Menu/Install");
    EXPECT_TRUE(flow.IsShown("UI/InstallMinecraft"));
    EXPECT_FALSE(flow.core->InstallBlocked);
    flow.app.engine.RunFor(0.2);
    EXPECT_FALSE(fs::exists(flow.app.CopiedAddon())) << "nothing is copied";
    EXPECT_TRUE(flow.app.bridge->OpenContentCalls().empty());
}

TEST(InstallFlow, InstallManuallyWithTheGameMissingEndsWithThePluginsError) {
    InstallFlow flow({.gameInstalled = false});
    ASSERT_TRUE(flow.loadError.empty()) << flow.loadError;
    engine::ScopedLogCapture log;
    installtest::ScopedThreadLog threads;
    flow.Install("UI/Menu/Manual");
    EXPECT_FALSE(flow.IsShown("UI/InstallMinecraft")) << "this path has no game check";
    EXPECT_EQ(flow.app.bridge->ApplyModCalls().size(), 1u);
    ASSERT_TRUE(flow.app.RunUntil([&] { return flow.IsShown("UI/SaveResult"); }));
    EXPECT_FALSE(flow.IsShown("UI/Saving"));
    EXPECT_EQ(flow.ResultText(), "Not saved");
    EXPECT_TRUE(log->Contains("MinecraftCallback onError: Minecraft is not installed"));
    EXPECT_EQ(threads->ThreadOf("MinecraftCallback onError: Minecraft is not installed"),
              std::this_thread::get_id());
}

// A copy that fails ends the install as a failure the user sees, on both paths, and leaves the
// install buttons usable.
TEST(InstallFlow, AMissingAddOnEndsEitherInstallAsAFailure) {
    for (const char* button : {"UI/Menu/Install", "UI/Menu/Manual"}) {
        SCOPED_TRACE(button);
        InstallFlow flow;
        ASSERT_TRUE(flow.loadError.empty()) << flow.loadError;
        fs::remove(flow.app.SourceAddon());
        engine::ScopedLogCapture log;
        flow.Install(button);
        EXPECT_TRUE(flow.IsShown("UI/SaveResult"));
        EXPECT_EQ(flow.ResultText(), "Not saved");
        EXPECT_FALSE(flow.IsShown("UI/Saving"));
        EXPECT_FALSE(fs::exists(flow.app.CopiedAddon()));
        EXPECT_TRUE(flow.app.bridge->OpenContentCalls().empty());
        EXPECT_TRUE(flow.app.bridge->ApplyModCalls().empty());
        bool errorLogged = false;
        for (const auto& line : log->Lines()) {
            errorLogged |= line.level == engine::LogLevel::Error &&
                           line.text.starts_with("Could not read the add-on file://");
        }
        EXPECT_TRUE(errorLogged);
        // The next tap is taken, not ignored.
        flow.Tap(button);
        EXPECT_TRUE(flow.core->InstallBlocked);
    }
}

// The add-on's name is joined to the asset folder and to the add-on folder: on either path a
// name that is not a plain file name ends the install as a failure and touches no file.
TEST(InstallFlow, AnAddOnNameThatIsNotAFileNameIsRefusedOnBothPaths) {
    for (const char* button : {"UI/Menu/Install", "UI/Menu/Manual"}) {
        for (const char* name : {"../x", "../../x", "sub/x", ".", "..", ""}) {
            SCOPED_TRACE(std::string(button) + " with \"" + name + "\"");
            InstallFlow flow({}, SceneWithModName(name));
            ASSERT_TRUE(flow.loadError.empty()) << flow.loadError;
            // What the escaping names would read, so only the check can stop the copy.
            storage_test::WriteText(flow.app.assetsDir / "x", "outside the add-ons");
            storage_test::WriteText(flow.app.dir / "x", "outside the assets");
            fs::create_directories(flow.app.assetsDir / "addons" / "sub");
            storage_test::WriteText(flow.app.assetsDir / "addons" / "sub" / "x", "in a sub-folder");
            engine::ScopedLogCapture log;
            flow.Install(button);
            EXPECT_TRUE(flow.IsShown("UI/SaveResult"));
            EXPECT_EQ(flow.ResultText(), "Not saved");
            EXPECT_FALSE(flow.IsShown("UI/Saving"));
            EXPECT_EQ(storage_test::EntryNames(flow.app.dataDir), std::vector<std::string>{})
                << "nothing written in the data folder or beside it";
            EXPECT_EQ(storage_test::ReadText(flow.app.dir / "x"), "outside the assets");
            EXPECT_TRUE(flow.app.bridge->OpenContentCalls().empty());
            EXPECT_TRUE(flow.app.bridge->ApplyModCalls().empty());
            EXPECT_TRUE(
                log->Contains("The add-on name \"" + std::string(name) + "\" is not a file name"));
        }
    }
}

}  // namespace

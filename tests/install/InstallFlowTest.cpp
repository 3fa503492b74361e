#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "InstallTestSupport.h"

namespace {

using installtest::InstallFixture;
namespace fs = std::filesystem;

// The install scene with another add-on name in Core.
std::string SceneWithModName(const std::string& modName) {
    std::string scene = installtest::kInstallScene;
    const std::string bundled = std::string("\"") + installtest::kAddonName + "\"";
    scene.replace(scene.find(bundled), bundled.size(), nlohmann::json(modName).dump());
    return scene;
}

// Installs without a connection: the probe goes to a port held closed.
class InstallFlow : public installtest::InstallApp {
public:
    explicit InstallFlow(InstallFixture::Options options = {},
                         const std::string& scene = installtest::kInstallScene)
        : InstallApp(options) {
        loadError = Start({}, scene);
    }
    std::string loadError;
};

TEST(InstallFlow, InstallWithoutAConnectionOpensTheBundledAddOnInTheGame) {
    InstallFlow flow;
    ASSERT_TRUE(flow.loadError.empty()) << flow.loadError;
    ASSERT_TRUE(flow.Install("UI/Menu/Install"));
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
    // The plugin may answer within the frame that asked it, so the saving popup is looked at
    // when its answer arrives: the flag must be clear by then and the popup still up.
    struct {
        bool blocked = true, saving = false;
        int order = 0;
    } atAnswer;
    installtest::ScopedLogHook onAnswer("MinecraftCallback onSuccess", [&] {
        atAnswer = {flow.core->InstallBlocked, flow.IsShown("UI/Saving"), flow.SavingOrder()};
    });
    ASSERT_TRUE(flow.Install("UI/Menu/Manual"));
    EXPECT_EQ(flow.app.bridge->ApplyModCalls(),
              (std::vector<desktop::ApplyModCall>{{flow.app.CopiedAddon().string(),
                                                   testsupport::kFixtureTitleEn,
                                                   "com.addonshowcase.app.provider"}}));

    ASSERT_TRUE(flow.app.RunUntil([&] { return flow.IsShown("UI/SaveResult"); }));
    EXPECT_FALSE(atAnswer.blocked);
    EXPECT_TRUE(atAnswer.saving);
    EXPECT_EQ(atAnswer.order, 9);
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
    ASSERT_TRUE(flow.Install("UI/Menu/Install"));
    ASSERT_TRUE(flow.app.bridge->WaitUntilIdle());
    ASSERT_TRUE(flow.Install("UI/Menu/Manual"));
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
    std::string scene = installtest::kInstallScene;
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
    ASSERT_TRUE(flow.Install("UI/Menu/Manual"));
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
        ASSERT_TRUE(flow.Install(button));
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
            EXPECT_TRUE(flow.Install(button));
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

#include <gtest/gtest.h>

#include "InstallTestSupport.h"

namespace {

using installtest::InstallFixture;
namespace fs = std::filesystem;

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
    EXPECT_TRUE(fs::exists(flow.app.gameDir / "showcase-addon" / "ShowcaseBP" / "manifest.json"));
    EXPECT_TRUE(fs::exists(flow.app.gameDir / "showcase-addon" / "ShowcaseRP" / "manifest.json"));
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
    EXPECT_EQ(
        flow.app.bridge->ApplyModCalls(),
        (std::vector<desktop::ApplyModCall>{{flow.app.CopiedAddon().string(), "Showcase Add-on",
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
    EXPECT_TRUE(fs::exists(flow.app.gameDir / "Showcase Add-on" / "ShowcaseBP" / "manifest.json"));
    EXPECT_TRUE(fs::exists(flow.app.gameDir / "Showcase Add-on" / "ShowcaseRP" / "manifest.json"));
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

}  // namespace

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "InstallTestSupport.h"
#include "core/Core.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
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
     {"type": "Core", "modName": "showcase-addon.mcaddon", "modFileName": "Showcase Add-on"},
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

// Runs an action when a line equal to `text` is logged, on the thread that logs it.
class LineHook final : public engine::LogSink {
public:
    LineHook(std::string text, std::function<void()> action)
        : m_text(std::move(text)), m_action(std::move(action)) {}
    void Write(engine::LogLevel, std::string_view text) override {
        if (text == m_text)
            m_action();
    }

private:
    std::string m_text;
    std::function<void()> m_action;
};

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
    EXPECT_TRUE(fs::exists(flow.app.gameDir / "showcase-addon" / "ShowcaseBP" / "manifest.json"));
    EXPECT_TRUE(fs::exists(flow.app.gameDir / "showcase-addon" / "ShowcaseRP" / "manifest.json"));
    flow.app.engine.RunFor(0.2);
    EXPECT_FALSE(flow.IsShown("UI/SaveResult")) << "the open path reports nothing";
}

TEST(InstallFlow, InstallManuallyWithoutAConnectionAppliesAndShowsTheResult) {
    InstallFlow flow;
    ASSERT_TRUE(flow.loadError.empty()) << flow.loadError;
    installtest::ScopedThreadLog threads;
    // Seen as the plugin is asked: it may answer before the frame ends.
    bool savingShownWhenAsked = false;
    int savingOrderWhenAsked = 0;
    auto onAsk = std::make_shared<LineHook>("->>>> CAMN", [&] {
        savingShownWhenAsked = flow.IsShown("UI/Saving");
        savingOrderWhenAsked = flow.SavingOrder();
    });
    const int hook = engine::Log::AddSink(onAsk);
    flow.Install("UI/Menu/Manual");
    engine::Log::RemoveSink(hook);
    // The flag is clear while the saving popup waits for the plugin.
    EXPECT_TRUE(savingShownWhenAsked);
    EXPECT_EQ(savingOrderWhenAsked, 9);
    EXPECT_EQ(
        flow.app.bridge->ApplyModCalls(),
        (std::vector<desktop::ApplyModCall>{{flow.app.CopiedAddon().string(), "Showcase Add-on",
                                             "com.addonshowcase.app.provider"}}));

    ASSERT_TRUE(flow.app.RunUntil([&] { return flow.IsShown("UI/SaveResult"); }));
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

}  // namespace

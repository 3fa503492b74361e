#include "core/Core.h"

#include <gtest/gtest.h>

#include <atomic>

#include "CoreTestSupport.h"
#include "core/ConnectionHandlers.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/web/LoopbackServer.h"

using coretest::AppFixture;

namespace {

size_t ProbeLines(const engine::CaptureLogSink& log) {
    size_t count = 0;
    for (auto& line : log.Lines())
        count += line.text.rfind("CheckConnection", 0) == 0;
    return count;
}

ui::Button* ButtonAt(engine::Scene& scene, const char* path) {
    return scene.Find(path)->GetComponent<ui::Button>();
}

TEST(Core, SecondCoreInASceneIsDestroyedAndTheFirstStaysRegistered) {
    AppFixture app;
    app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", "127.0.0.1:1"}});
    auto result = app.Scene().LoadFromText(R"({"objects": [
        {"name": "First", "components": [{"type": "Core"}, {"type": "WindowsManager"}, {"type": "ConnectionHandlers"}]},
        {"name": "Second", "components": [{"type": "Core"}, {"type": "WindowsManager"}]}]})");
    ASSERT_TRUE(result.ok) << result.error;
    Core* first = app.Scene().Find("First")->GetComponent<Core>();
    EXPECT_EQ(Core::Instance(), first);
    // The duplicate still took its references before its object went at the end of the frame.
    EXPECT_NE(app.Scene().Find("Second"), nullptr);
    app.engine.RunFrame();
    EXPECT_EQ(app.Scene().Find("Second"), nullptr);
    EXPECT_EQ(Core::Instance(), first);
    EXPECT_NE(first->WindowsManager(), nullptr);
    EXPECT_NE(first->ConnectionHandlers(), nullptr);
    EXPECT_EQ(first->AdsManager(), nullptr);  // not on its object
}

TEST(Core, StartUpProbeSetsIsInternetConnectedWhenItAnswers) {
    for (bool serverUp : {true, false}) {
        AppFixture app;
        webtest::Gate answer;
        webtest::LoopbackServer server([&](webtest::Exchange& e) {
            answer.WaitOpen();
            e.Reply(200, "up");
        });
        std::string host = serverUp ? "127.0.0.1:" + std::to_string(server.Port()) : "127.0.0.1:1";
        app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", host}});
        engine::ScopedLogCapture log;
        ASSERT_TRUE(app.Scene().LoadFromText(coretest::kAppScene).ok);
        Core* core = Core::Instance();
        EXPECT_FALSE(core->IsInternetConnected);
        EXPECT_TRUE(core->IsFirstAdRun);
        EXPECT_FALSE(core->InstallBlocked);
        for (int i = 0; i < 5; ++i)
            app.engine.RunFrame();
        EXPECT_FALSE(core->IsInternetConnected) << "no answer yet";
        answer.Open();
        ASSERT_TRUE(app.RunUntil([&] {
            return log->Contains("CheckConnection:\nReceived up") ||
                   (!log->Lines().empty() && log->Lines().back().level == engine::LogLevel::Error);
        }));
        EXPECT_EQ(core->IsInternetConnected, serverUp);
        EXPECT_NE(app.Scene().Find("AddonInstaller"), nullptr)
            << "the start sequence creates the installer";
    }
}

// The manual install's decision flow, through the real probe: the blocked flag covers the time
// from the tap to the answer, and taps meanwhile only click.
TEST(Core, InstallManuallyBlocksRepeatedTapsUntilTheProbeAnswers) {
    for (bool connected : {true, false}) {
        AppFixture app;
        std::atomic<int> probes = 0;
        webtest::Gate answer;  // holds the install probe's answer
        webtest::LoopbackServer server([&](webtest::Exchange& e) {
            if (++probes > 1)
                answer.WaitOpen();
            e.Reply(connected ? 200 : 503, "x");
        });
        app.Scene().SetOverrides(
            {{"", "InternetHelper", "probeHost", "127.0.0.1:" + std::to_string(server.Port())}});
        engine::ScopedLogCapture log;
        ASSERT_TRUE(app.Scene().LoadFromText(coretest::kAppScene).ok);
        Core* core = Core::Instance();
        ASSERT_TRUE(app.RunUntil([&] { return ProbeLines(*log) == 1; }));
        int before = probes.load();

        log->Clear();
        ButtonAt(app.Scene(), "Menu/Manual")->Click();
        EXPECT_TRUE(core->InstallBlocked);
        EXPECT_EQ(core->ConnectionHandlers()->OpenModPath, "test.mcaddon");
        EXPECT_EQ(core->ConnectionHandlers()->OpenModFileName, "Test Save");
        ButtonAt(app.Scene(), "Menu/Manual")->Click();
        ButtonAt(app.Scene(), "Menu/Install")->Click();
        for (int i = 0; i < 3; ++i)
            app.engine.RunFrame();
        EXPECT_TRUE(core->InstallBlocked);
        answer.Open();
        ASSERT_TRUE(app.RunUntil([&] { return !core->InstallBlocked; }))
            << "connected=" << connected;
        app.RunUntil([] { return false; }, 0.05);
        EXPECT_EQ(probes.load() - before, 1) << "one probe for all three taps";
        EXPECT_EQ(ProbeLines(*log), 1u);
    }
}

TEST(Core, InstallWithoutTheGameLeavesTheFlagClearAndProbesNothing) {
    AppFixture app;
    std::atomic<int> probes = 0;
    webtest::LoopbackServer server([&](webtest::Exchange& e) {
        ++probes;
        e.Reply(200, "x");
    });
    app.Scene().SetOverrides(
        {{"", "InternetHelper", "probeHost", "127.0.0.1:" + std::to_string(server.Port())}});
    ASSERT_TRUE(app.Scene().LoadFromText(coretest::kAppScene).ok);
    ASSERT_TRUE(app.RunUntil([&] { return probes.load() == 1; }));
    ButtonAt(app.Scene(), "Menu/Install")->Click();
    EXPECT_FALSE(Core::Instance()->InstallBlocked);
    app.RunUntil([] { return false; }, 0.05);
    EXPECT_EQ(probes.load(), 1);
}

}  // namespace

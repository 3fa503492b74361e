#include "core/Core.h"

#include <gtest/gtest.h>

#include <atomic>

#include "CoreTestSupport.h"
#include "core/ConnectionHandlers.h"
#include "install/InstallTestSupport.h"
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
    app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", app.closedPort.Host()}});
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
        std::string host = serverUp ? server.Host() : app.closedPort.Host();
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

// The decision flow of either install button, through the real probe: the blocked flag covers
// the time from the tap to the answer, taps meanwhile only click, and the answer opens the offer
// in the button's mode or installs at once.
TEST(Core, AnInstallTapBlocksRepeatedTapsUntilTheProbeAnswers) {
    using installtest::kInstallButton;
    using installtest::kManualButton;
    struct Case {
        const char* button;
        bool connected;
    };
    const Case cases[] = {{kInstallButton, true},
                          {kInstallButton, false},
                          {kManualButton, true},
                          {kManualButton, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.connected ? ", connected" : ", not connected"));
        const bool manual = c.button == kManualButton;
        std::atomic<int> probes = 0;
        // Answers the start-up probe at once and holds the install probe's answer until the
        // server's gate opens.
        webtest::LoopbackServer server([&](webtest::Exchange& e) {
            if (++probes > 1)
                server.gate.WaitOpen();
            e.Reply(c.connected ? 200 : 503, "x");
        });
        installtest::InstallApp flow;
        engine::ScopedLogCapture log;
        ASSERT_EQ(flow.Start(server.Host()), "");
        ASSERT_TRUE(flow.app.RunUntil([&] { return ProbeLines(*log) == 1; }));
        const int before = probes.load();

        log->Clear();
        flow.Tap(c.button);
        EXPECT_TRUE(flow.core->InstallBlocked);
        EXPECT_EQ(flow.core->ConnectionHandlers()->OpenModPath, "showcase-addon.mcaddon");
        EXPECT_EQ(flow.core->ConnectionHandlers()->OpenModFileName, manual ? "Showcase Add-on" : "")
            << "only the manual install names a save file";
        flow.Tap(kManualButton);
        flow.Tap(kInstallButton);
        for (int i = 0; i < 3; ++i)
            flow.app.engine.RunFrame();
        EXPECT_TRUE(flow.core->InstallBlocked);
        server.gate.Open();
        ASSERT_TRUE(flow.app.RunUntil([&] { return !flow.core->InstallBlocked; }));
        ASSERT_TRUE(testsupport::RunFramesUntilIdle(flow.app.engine));
        EXPECT_EQ(probes.load() - before, 1) << "one probe for all three taps";
        EXPECT_EQ(ProbeLines(*log), 1u);

        EXPECT_EQ(flow.IsShown("UI/WatchAd"), c.connected);
        if (c.connected) {
            EXPECT_EQ(flow.Offer().IsAuto, !manual) << "the offer in the button's mode";
        }
        const size_t opened = flow.app.bridge->OpenContentCalls().size();
        const size_t applied = flow.app.bridge->ApplyModCalls().size();
        EXPECT_EQ(opened, !c.connected && !manual ? 1u : 0u);
        EXPECT_EQ(applied, !c.connected && manual ? 1u : 0u);
        EXPECT_EQ(flow.IsShown("UI/SaveResult"), !c.connected && manual);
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
    ASSERT_TRUE(app.RunUntilIdle());
    EXPECT_EQ(probes.load(), 1);
}

}  // namespace

/*
 * Loads the app's scene into a real engine and checks how Core registers itself, probes the
 * connection at start-up and guards an install tap until its probe has answered. The tests that
 * run frames send their probes over HTTP to a loopback server or to a closed port. That host is in
 * place before the scene runs, because the start sequence sends the first probe unasked. Server
 * handlers work beside the test's frames, so the counts they share are atomic and gates decide
 * when an answer may leave.
 */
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

// Counts the lines that begin with the probe's prefix: rfind from position 0 can match only at the
// start, so a mention further into a line does not count.
size_t ProbeLines(const engine::CaptureLogSink& log) {
    size_t count = 0;
    for (auto& line : log.Lines())
        count += line.text.rfind("CheckConnection", 0) == 0;
    return count;
}

ui::Button* ButtonAt(engine::Scene& scene, const char* path) {
    return scene.Find(path)->GetComponent<ui::Button>();
}

// Every screen reaches these managers through Core without checking; only the ads manager may be
// left out of the scene.
TEST(Core, ASceneWhoseCoreLacksAManagerFailsToLoadNamingIt) {
    for (const char* missing :
         {"WindowsManager", "SoundsManager", "ConnectionHandlers", "TweenController"}) {
        AppFixture app;
        std::string scene = coretest::kAppScene;
        const std::string entry = std::string(R"({"type": ")") + missing + "\"}";
        // Swapping the entry for another component, instead of cutting it out, keeps the commas of
        // the JSON list valid, so the load does not fail over syntax.
        scene.replace(scene.find(entry), entry.size(), R"({"type": "AudioSource"})");
        auto result = app.Scene().LoadFromText(scene);
        EXPECT_FALSE(result.ok) << missing;
        EXPECT_NE(result.error.find(std::string("object 'Managers', component 'Core': needs a '") +
                                    missing + "' component on the same object"),
                  std::string::npos)
            << result.error;
        EXPECT_EQ(Core::Instance(), nullptr);
        EXPECT_TRUE(app.Scene().Roots().empty());
    }
    AppFixture app;
    std::string scene = coretest::kAppScene;
    const std::string ads = R"({"type": "AdsManager"})";
    scene.replace(scene.find(ads), ads.size(), R"({"type": "AudioSource"})");
    EXPECT_TRUE(app.Scene().LoadFromText(scene).ok);
}

// The first Core created stays registered. A duplicate never runs its start sequence, and gives
// up its own object, unless that object holds the registered Core: then only the duplicate goes.
TEST(Core, ASecondCoreGoesWithoutStartingAndLeavesTheFirstWithItsManagers) {
    const std::string managers = coretest::kAppScene;
    const size_t begin = managers.find(R"({"name": "Managers")");
    const size_t end = managers.find(R"({"name": "Menu")");
    std::string copy = managers.substr(begin, end - begin);
    // The copied text runs up to the Menu object and so includes the comma after Managers;
    // inserted at that same place it gives Managers, Managers2, Menu. The first match is the
    // object's name, 8 characters long.
    copy.replace(copy.find("Managers"), 8, "Managers2");
    struct Case {
        const char* where;
        std::string scene;
        const char* gone;  // the object the duplicate takes with it
    };
    std::string sameObject = managers;
    // The extra Core lands just before WindowsManager, which puts it after the Core that opens the
    // list, so the original still comes first.
    sameObject.insert(sameObject.find(R"({"type": "WindowsManager"})"), R"({"type": "Core"}, )");
    const Case cases[] = {
        {"a copy of the managers' object", std::string(managers).insert(end, copy), "Managers2"},
        {"the managers' own object", sameObject, nullptr},
    };
    for (const Case& c : cases) {
        AppFixture app;
        app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", app.closedPort.Host()}});
        engine::ScopedLogCapture log;
        auto result = app.Scene().LoadFromText(c.scene);
        ASSERT_TRUE(result.ok) << result.error;
        Core* first = app.Scene().Find("Managers")->GetComponent<Core>();
        EXPECT_EQ(Core::Instance(), first) << c.where;
        for (int i = 0; i < 3; ++i)
            app.engine.RunFrame();
        EXPECT_EQ(Core::Instance(), first) << c.where;
        if (c.gone) {
            EXPECT_EQ(app.Scene().Find(c.gone), nullptr) << c.where;
        }
        engine::GameObject* kept = app.Scene().Find("Managers");
        ASSERT_NE(kept, nullptr) << c.where;
        EXPECT_EQ(kept->GetComponents<Core>().size(), 1u) << c.where;
        EXPECT_NE(first->WindowsManager(), nullptr) << c.where;
        EXPECT_NE(first->SoundsManager(), nullptr) << c.where;
        EXPECT_NE(first->TweenController(), nullptr) << c.where;
        EXPECT_EQ(log->Count("Show policy screen"), 1u) << c.where << ": one start sequence";
    }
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
        // Either outcome ends the wait: the success line, or an error as the newest line. The flag
        // itself could not be waited on, since it is false both before an answer and after a
        // failed probe.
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
// in the button's mode or installs at once. The loading popup, with the connection check's
// caption, covers the same time, whatever the start-up probe said.
TEST(Core, AnInstallTapBlocksRepeatedTapsUntilTheProbeAnswers) {
    using installtest::kInstallButton;
    using installtest::kManualButton;
    struct Case {
        const char* button;
        bool connected;
    };
    // Connected, either button opens the offer, with IsAuto true for the install button and false
    // for the manual one. Not connected, the install button makes one OpenContent call, while the
    // manual one makes one ApplyMod call and shows the save result.
    const Case cases[] = {{kInstallButton, true},
                          {kInstallButton, false},
                          {kManualButton, true},
                          {kManualButton, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.connected ? ", connected" : ", not connected"));
        // This compares pointers, not text, which works because the cases were filled from these
        // same constants.
        const bool manual = c.button == kManualButton;
        std::atomic<int> probes = 0;
        // Answers the start-up probe at once and holds the install probe's answer until the
        // server's gate opens.
        webtest::LoopbackServer server([&](webtest::Exchange& e) {
            // The start-up probe makes the count 1 and passes; the install probe makes it 2 and
            // waits. A probe from a repeated tap would be counted here too.
            if (++probes > 1)
                server.gate.WaitOpen();
            // With 503 the host is reached and replies, yet the probe must still report no
            // connection.
            e.Reply(c.connected ? 200 : 503, "x");
        });
        installtest::InstallApp flow;
        engine::ScopedLogCapture log;
        ASSERT_EQ(flow.Start(server.Host()), "");
        // The start-up probe has to be over before the tap, or its answer and log line would mix
        // with those of the install probe.
        ASSERT_TRUE(flow.app.RunUntil([&] { return ProbeLines(*log) == 1; }));
        const int before = probes.load();

        // Emptied so that the later count of probe lines covers the install probe alone.
        log->Clear();
        flow.Tap(c.button);
        EXPECT_TRUE(flow.core->InstallBlocked);
        EXPECT_EQ(flow.core->ConnectionHandlers()->OpenModPath, installtest::kAddonName);
        EXPECT_EQ(flow.core->ConnectionHandlers()->OpenModFileName,
                  manual ? testsupport::kFixtureTitleEn : "")
            << "only the manual install names a save file";
        EXPECT_TRUE(flow.IsShown("UI/Loading"));
        EXPECT_EQ(flow.LoadingOrder(), 9) << "above every screen, as for the ad step";
        EXPECT_EQ(flow.LoadingCaption().rfind("Checking", 0), 0u) << flow.LoadingCaption();
        flow.Tap(kManualButton);
        flow.Tap(kInstallButton);
        for (int i = 0; i < 3; ++i)
            flow.app.engine.RunFrame();
        EXPECT_TRUE(flow.core->InstallBlocked);
        EXPECT_TRUE(flow.IsShown("UI/Loading"));
        server.gate.Open();
        ASSERT_TRUE(flow.app.RunUntil([&] { return !flow.core->InstallBlocked; }));
        EXPECT_FALSE(flow.IsShown("UI/Loading")) << "the answer hides it";
        EXPECT_EQ(flow.LoadingOrder(), -1);
        // Lets all requests finish before counting, so a late extra probe would still be seen. The
        // expected difference is 2 - 1 = 1 for three taps.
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

// Clicks the install button in the plain fixture. The flag is read straight after the click,
// before a frame could clear it, and the probe count only once the app is idle, when a probe sent
// by the click would have reached the server.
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
    // Waiting for the start-up probe fixes the count at 1; otherwise the final count could not
    // tell that probe from one sent by the click.
    ASSERT_TRUE(app.RunUntil([&] { return probes.load() == 1; }));
    ButtonAt(app.Scene(), "Menu/Install")->Click();
    EXPECT_FALSE(Core::Instance()->InstallBlocked);
    ASSERT_TRUE(app.RunUntilIdle());
    EXPECT_EQ(probes.load(), 1);
}

}  // namespace

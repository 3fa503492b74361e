#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "backends/curl/CurlTransport.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/web/LoopbackServer.h"
#include "platform/web/WebRequest.h"
#include "screens/ScreensTestSupport.h"
#include "support/Frames.h"

namespace coretest {

// The managers' object and a main menu, as the app's scene has them.
inline const char* kAppScene = R"({"objects": [
  {"name": "Managers", "components": [
     {"type": "Core", "modName": "test.mcaddon", "modFileName": "Test Save"},
     {"type": "WindowsManager"}, {"type": "SoundsManager"}, {"type": "AdsManager"},
     {"type": "ConnectionHandlers"}, {"type": "TweenController"}]},
  {"name": "Menu", "components": [{"type": "StartMenu",
     "installBtn": "Menu/Install", "installBtnManual": "Menu/Manual", "descriptionBtn": "Menu/Description",
     "screenshotsBtn": "Menu/Screenshots", "manualBtn": "Menu/Help", "languageBtn": "Menu/Language",
     "privacyBtn": "Menu/Privacy"}],
   "children": [
     {"name": "Install", "components": [{"type": "Button"}]},
     {"name": "Manual", "components": [{"type": "Button"}]},
     {"name": "Description", "components": [{"type": "Button"}]},
     {"name": "Screenshots", "components": [{"type": "Button"}]},
     {"name": "Help", "components": [{"type": "Button"}]},
     {"name": "Language", "components": [{"type": "Button"}]},
     {"name": "Privacy", "components": [{"type": "Button"}]}]}
]})";

// The screens with the ads managers added, for fake ad SDKs.
inline std::string ScreensSceneWithAds() {
    std::string scene = screenstest::kScreensScene;
    const std::string handlers = R"({"type": "ConnectionHandlers"})";
    scene.replace(scene.find(handlers), handlers.size(), handlers + R"(, {"type": "AdsManager"})");
    const std::string start = R"({"objects": [)";
    scene.replace(scene.find(start), start.size(), start + R"(
  {"name": "Keys", "components": [{"type": "AdmobKeysLoader", "isEnabled": false,
     "defaultAppKeys": {"AppId": "app-1", "RewardedAdId": "rewarded-1"}}]},
  {"name": "Tavir", "components": [{"type": "TavirAdsManager"}]},)");
    return scene;
}

// A fixed-step engine with the real web layer and a temporary data folder.
class AppFixture {
public:
    AppFixture() : engine(std::make_unique<engine::FixedStepClock>(0.02)) {
        web::CurlTransport::GlobalInit();
        web::SetTransport(std::make_shared<web::CurlTransport>());
        m_savedLimits = web::GetLimits();
        dataDir =
            std::filesystem::temp_directory_path() /
            ("addon-core-test-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
        std::filesystem::create_directories(dataDir);
        engine::Application::SetPersistentDataPath(dataDir.string());
    }
    ~AppFixture() {
        engine.GetScene().Clear();
        web::SetTransport(nullptr);
        web::SetLimits(m_savedLimits);
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

    engine::Scene& Scene() { return engine.GetScene(); }

    // Runs frames until `done` holds or `seconds` of real time pass; true if it held.
    bool RunUntil(const std::function<bool()>& done, double seconds = testsupport::kWaitSeconds) {
        return testsupport::RunFramesUntil(engine, done, seconds);
    }
    // Runs frames until no request is in flight and a few frames have seen none.
    bool RunUntilIdle() { return testsupport::RunFramesUntilIdle(engine); }

    webtest::ClosedPort closedPort;  // a probe host that refuses, for the fixture's lifetime
    engine::Engine engine;
    std::filesystem::path dataDir;

private:
    web::WebLimits m_savedLimits;
    static inline int s_counter = 0;
};

}  // namespace coretest

#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Core.h"
#include "install/InstallTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/TextMeshLabel.h"
#include "screens/WindowsManager.h"

namespace faulttest {

// The managers' object as the app's scene has it, the two install buttons and the screens an
// install shows.
inline const char* kInstallScene = R"({"objects": [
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

inline constexpr const char* kInstallButton = "UI/Menu/Install";
inline constexpr const char* kManualButton = "UI/Menu/Manual";
inline constexpr const char* kSaved = "Saved";
inline constexpr const char* kNotSaved = "Not saved";

// The install scene over an InstallFixture. Nothing is loaded until Start, so a test can install
// its own bridge backend first.
class InstallApp {
public:
    explicit InstallApp(installtest::InstallFixture::Options options = {}) : app(options) {
        std::string error;
        localization::Localization::Clear();
        localization::Localization::LoadCsv(
            "key,English,Russian\nsave_succ,Saved,Сохранено\nsave_unsucc,Not saved,Не сохранено\n",
            "faults.csv", error);
        localization::Localization::SetCurrentLanguage("English");
    }
    ~InstallApp() { localization::Localization::Clear(); }
    InstallApp(const InstallApp&) = delete;
    InstallApp& operator=(const InstallApp&) = delete;

    // Loads the scene and runs its first frame; the probe goes to `probeHost` (by default a closed
    // port, so there is no connection). Empty when it loaded, else why not.
    std::string Start(const std::string& probeHost = "127.0.0.1:1") {
        app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", probeHost}});
        auto loaded = app.Scene().LoadFromText(kInstallScene);
        if (!loaded.ok)
            return loaded.error;
        core = Core::Instance();
        app.engine.RunFrame();
        return {};
    }

    void Tap(const char* button) { app.Scene().Find(button)->GetComponent<ui::Button>()->Click(); }
    bool IsShown(const char* path) {
        auto* group = app.Scene().Find(path)->GetComponent<ui::ScreenGroup>();
        return group->Alpha() == 1 && group->BlocksInput();
    }
    std::string ResultText() {
        return app.Scene().Find("UI/SaveResult/Text")->GetComponent<ui::TextMeshLabel>()->GetText();
    }
    void HideResult() { core->WindowsManager()->HideSaveResultPopup(); }

    installtest::InstallFixture app;
    Core* core = nullptr;
};

// The lines of a capture that start with `prefix`.
inline std::vector<std::string> LinesStartingWith(const engine::CaptureLogSink& log,
                                                  std::string_view prefix) {
    std::vector<std::string> found;
    for (const auto& line : log.Lines()) {
        if (std::string_view(line.text).starts_with(prefix))
            found.push_back(line.text);
    }
    return found;
}

}  // namespace faulttest

/*
 * Sets up a small but working copy of the app's screens for tests, so that a test can drive the
 * window manager and read back what the user would see. A fixture loads a JSON scene into a
 * fixed-step engine, then takes Core and its window manager from that scene. Tests call the
 * manager or click buttons, advance time in whole frames, and read alpha, input, position and
 * sorting order through path-based helpers. Closes that go through the interstitial step stop
 * there until the test releases them, oldest first. Audio device, phrases and quit state are set
 * through static calls, so the destructor puts them back for the next fixture.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Core.h"
#include "platform/audio/Audio.h"
#include "platform/audio/RecordingAudioDevice.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenGroup.h"
#include "screens/WindowsManager.h"

namespace screenstest {

// Every screen group and popup the window manager knows, as small as the operations allow. Core is
// disabled so that it registers and takes its managers without running its start sequence.
inline const char* kScreensScene = R"({"objects": [
  {"name": "Managers", "components": [
     {"type": "Core", "enabled": false},
     {"type": "WindowsManager",
      "privacyPolicyScreen": "UI/Policy", "mainMenuScreen": "UI/Menu", "helpScreen": "UI/Help",
      "languageSelectScreen": "UI/Language", "watchAdPopup": "UI/WatchAd",
      "loadingScreen": "UI/Loading", "disclaimerScreen": "UI/Disclaimer",
      "descriptionScreen": "UI/Description", "screenshotsScreen": "UI/Screenshots",
      "installMinecraftPopup": "UI/InstallMinecraft", "savingScreen": "UI/Saving",
      "savingResult": "UI/SaveResult"},
     {"type": "SoundsManager", "clickClip": "sounds/click.wav"},
     {"type": "AudioSource"},
     {"type": "ConnectionHandlers"},
     {"type": "TweenController",
      "mainMenuTweenGO": "UI/Menu", "mainMenuStartPos": -1200,
      "descriptionMenuTweenGO": "UI/Description", "descriptionMenuStartPos": 1200,
      "screensMenuTweenGO": "UI/Screenshots", "screensMenuStartPos": 1300,
      "helpMenuTweenGO": "UI/Help", "helpMenuStartPos": -2400,
      "langMenuTweenGO": "UI/Language", "watchAdTweenGO": "UI/WatchAd"}]},
  {"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [1080, 1920]}],
   "children": [
    {"name": "Menu", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "ScreenGroup"}]},
    {"name": "Description", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "ScreenGroup"},
                    {"type": "DescriptionPopup", "closeButton": "UI/Description/Close"}],
     "children": [{"name": "Close", "components": [{"type": "Button"}]},
       {"name": "Scroll", "rect": {"sizeDelta": [800, 1000]},
        "components": [{"type": "ScrollView", "content": "UI/Description/Scroll/Content"}],
        "children": [{"name": "Content",
                      "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                               "sizeDelta": [0, 4000]}}]}]},
    {"name": "Screenshots", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "ScreenGroup"},
                    {"type": "ScreenshotsPopup", "closeButton": "UI/Screenshots/Close"}],
     "children": [{"name": "Close", "components": [{"type": "Button"}]}]},
    {"name": "Help", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "ScreenGroup"},
                    {"type": "HelpPopup", "closeButton": "UI/Help/Close",
                     "disclaimerBtn": "UI/Help/Disclaimer", "policyBtn": "UI/Help/Policy"}],
     "children": [
       {"name": "Disclaimer", "components": [{"type": "Button"}]},
       {"name": "Policy", "components": [{"type": "Button"}]},
       {"name": "Scroll", "rect": {"sizeDelta": [800, 1000]},
        "components": [{"type": "ScrollView", "content": "UI/Help/Scroll/Content"}],
        "children": [{"name": "Content",
                      "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                               "sizeDelta": [0, 4000]}}]},
       {"name": "Close", "components": [{"type": "Button", "onClick": [
          {"target": "UI/Help", "component": "HelpPopup", "operation": "OnCloseEvent"}]}]}]},
    {"name": "Language", "components": [{"type": "ScreenGroup"}]},
    {"name": "WatchAd", "components": [{"type": "ScreenGroup"}, {"type": "WatchAdPopup"}]},
    {"name": "InstallMinecraft",
     "components": [{"type": "ScreenGroup"},
                    {"type": "InstallMinecraftPopup", "closeButton": "UI/InstallMinecraft/Close",
                     "background": "UI/InstallMinecraft/Background"}],
     "children": [{"name": "Background", "components": [{"type": "Button"}]},
                  {"name": "Close", "components": [{"type": "Button"}]}]},
    {"name": "Disclaimer",
     "components": [{"type": "ScreenGroup"},
                    {"type": "DisclaimerPopup", "closeButton": "UI/Disclaimer/Close"}],
     "children": [{"name": "Close", "components": [{"type": "Button"}]}]},
    {"name": "Policy", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "ScreenGroup"},
                    {"type": "PrivacyPolicyScreen", "closeButton": "UI/Policy/Close",
                     "okBtn": "UI/Policy/Ok", "cancelBtn": "UI/Policy/Cancel"}],
     "children": [
       {"name": "Scroll", "rect": {"sizeDelta": [800, 1000]},
        "components": [{"type": "ScrollView", "content": "UI/Policy/Scroll/Content"}],
        "children": [{"name": "Content",
                      "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                               "sizeDelta": [0, 4000]}}]},
       {"name": "Ok", "components": [{"type": "Button"}]},
       {"name": "Cancel", "components": [{"type": "Button"}]},
       {"name": "Close", "components": [{"type": "Button"}]}]},
    {"name": "SaveResult",
     "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false},
                    {"type": "SaveResultPopup", "closeButton": "UI/SaveResult/Close",
                     "resultText": "UI/SaveResult/Text"}],
     "children": [{"name": "Text", "components": [{"type": "TextMeshLabel", "text": "scene text"}]},
                  {"name": "Close", "components": [{"type": "Button"}]}]},
    {"name": "Loading",
     "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false},
                    {"type": "Canvas", "sortingOrder": -1}],
     "children": [{"name": "Caption", "components": [
        {"type": "TextMeshLabel"}, {"type": "LoadingTextAnimator", "localizationKey": "loading"}]}]},
    {"name": "Saving",
     "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false},
                    {"type": "Canvas", "sortingOrder": -1}]}]}
]})";

// The header row supplies the language names that SetCurrentLanguage is given. The key "loading"
// is the one the scene's caption animator names, and the two save texts are what the result popup
// is expected to show.
inline const char* kPhrases =
    "key,English,Russian\n"
    "loading,Loading,Загрузка\n"
    "save_succ,Saved,Сохранено\n"
    "save_unsucc,Not saved,Не сохранено\n";

// The nine content groups in the manager's order, then the three overlays.
inline const std::vector<std::string> kContentGroups = {
    "UI/Policy",  "UI/Menu",        "UI/Help",        "UI/Language",        "UI/Disclaimer",
    "UI/WatchAd", "UI/Description", "UI/Screenshots", "UI/InstallMinecraft"};

// A fixed-step engine (0.05 s a frame, so game time is exact) with the scene above, a recording
// audio device, the test phrases, and an interstitial step that holds each continuation until
// the test finishes it.
class ScreensFixture {
public:
    // Durations in the tests are multiples of this step, so 0.5 s is exactly 10 frames and a check
    // can sit on the very frame where a slide ends.
    static constexpr double kStep = 0.05;

    // The audio device and the phrases are put in place before the scene loads, and Core is looked
    // up after it, because Core comes from the scene's own Managers object. The device's clock
    // reads engine time, so recorded sounds follow the fixed step and not the wall clock.
    explicit ScreensFixture(const char* sceneText = kScreensScene)
        : engine(std::make_unique<engine::FixedStepClock>(kStep)),
          audioDevice([this] { return engine.Time(); }) {
        ui::Resources::SetAssetsDir(ADDON_BUNDLED_ASSETS);
        // The device is passed as a raw pointer to a member of this fixture, so the destructor has
        // to detach it before the member goes away.
        audio::Audio::SetDevice(&audioDevice);
        std::string error;
        // Phrases are held statically and not by the engine, so they are emptied before loading,
        // and the language is set again because a test may have switched it.
        localization::Localization::Clear();
        localization::Localization::LoadCsv(kPhrases, "test.csv", error);
        localization::Localization::SetCurrentLanguage("English");
        engine::Application::ResetQuit();
        auto loaded = Scene().LoadFromText(sceneText);
        // A load failure does not stop construction. The text is kept so that a test can assert on
        // it.
        loadError = loaded.error;
        core = Core::Instance();
        // Without a Core both pointers stay null and no interstitial step is installed. Tests use
        // the pointers unchecked, so a scene passed in must hold both components.
        windows = core ? core->WindowsManager() : nullptr;
        if (windows) {
            // The step stores the continuation instead of running it, which freezes a close
            // halfway: a test can look at the screen during the ad step and then go on with
            // FinishInterstitial. It captures this fixture, so it must not be called after the
            // fixture is gone.
            windows->SetInterstitialStep([this](std::function<void()> continuation) {
                interstitialRequests.push_back(Plays());
                pendingInterstitials.push_back(std::move(continuation));
            });
        }
    }
    // The scene is cleared first, while the audio device and the other members still exist, since
    // a destructor body runs before its members are destroyed. Only then is the device detached.
    ~ScreensFixture() {
        Scene().Clear();
        audio::Audio::SetDevice(nullptr);
        localization::Localization::Clear();
        engine::Application::ResetQuit();
    }

    engine::Scene& Scene() { return engine.GetScene(); }
    // Throws with the path in the message, so a misspelt path ends the test with a readable error
    // instead of a null dereference.
    engine::GameObject& Object(const std::string& path) {
        engine::GameObject* object = Scene().Find(path);
        if (!object)
            throw std::runtime_error("no object " + path);
        return *object;
    }
    // The component is dereferenced unchecked, so the path must name an object that has a
    // ScreenGroup.
    ui::ScreenGroup& Group(const std::string& path) {
        return *Object(path).GetComponent<ui::ScreenGroup>();
    }
    ui::Button& ButtonAt(const std::string& path) {
        return *Object(path).GetComponent<ui::Button>();
    }
    // A screen at rest in view reads 0 here. One that has slid out reads the start position given
    // to the TweenController, such as -1200 for the menu.
    float X(const std::string& path) { return ui::Layout::GetLocalPosition(Object(path)).x; }
    float Y(const std::string& path) { return ui::Layout::GetLocalPosition(Object(path)).y; }
    // Needs a Canvas on the object itself. In the default scene that means UI, UI/Loading or
    // UI/Saving.
    int SortingOrder(const std::string& path) {
        return Object(path).GetComponent<ui::Canvas>()->SortingOrder();
    }
    // The alpha must be exactly 1, so a group in mid-fade is not shown. Position is not looked at:
    // a group standing outside the view still counts if it takes input.
    bool IsShown(const std::string& path) {
        auto& g = Group(path);
        return g.Alpha() == 1 && g.BlocksInput();
    }
    // This is not the opposite of IsShown. A menu left at alpha 1 with its input off, as under the
    // language popup, is neither shown nor hidden.
    bool IsHidden(const std::string& path) {
        auto& g = Group(path);
        return g.Alpha() == 0 && !g.BlocksInput();
    }
    // Content groups that take input, in the manager's order.
    std::vector<std::string> TakingInput() {
        // The result follows the list and not the order of opening, so help under a disclaimer
        // reads {"UI/Help", "UI/Disclaimer"}. The loading, saving and result overlays are not in
        // the list and do not appear here.
        std::vector<std::string> found;
        for (auto& path : kContentGroups) {
            if (Group(path).BlocksInput())
                found.push_back(path);
        }
        return found;
    }
    // Puts every content group into the same known state.
    void SetAllContent(float alpha, bool blocksInput) {
        // Tests use this to start from a state the manager has to change, since a group that was
        // hidden already would prove nothing about hiding.
        for (auto& path : kContentGroups) {
            Group(path).SetAlpha(alpha);
            Group(path).SetBlocksInput(blocksInput);
        }
    }

    // Counts what the recording device was asked to play since this fixture was built.
    int Plays() const { return audioDevice.PlayCount(); }

    // Ends the oldest pending interstitial step; false when none waits.
    bool FinishInterstitial() {
        if (pendingInterstitials.empty())
            return false;
        // The continuation is moved out and erased before it runs, because it may start another
        // close that appends to this same vector. Calling it in place could leave it running from
        // storage that has been reallocated.
        auto continuation = std::move(pendingInterstitials.front());
        pendingInterstitials.erase(pendingInterstitials.begin());
        // An empty std::function would throw when called. It is skipped but still counts as a
        // finished step.
        if (continuation)
            continuation();
        return true;
    }

    void RunFrames(int count) {
        for (int i = 0; i < count; ++i)
            engine.RunFrame();
    }
    // Adding 0.5 rounds to the nearest frame. 0.3 / 0.05 can come out just under 6 in floating
    // point, and a plain cast would then run 5 frames.
    void RunFor(double seconds) { RunFrames(static_cast<int>(seconds / kStep + 0.5)); }

    // Declared before the audio device, whose clock calls engine.Time(): members are built in this
    // order and destroyed in reverse, so the engine outlives the device.
    engine::Engine engine;
    audio::RecordingAudioDevice audioDevice;
    std::string loadError;
    // Both pointers refer to components of the loaded scene and are not owned here. They dangle
    // once the scene is cleared.
    Core* core = nullptr;
    WindowsManager* windows = nullptr;
    // Works as a queue: the step appends at the back and FinishInterstitial takes from the front.
    std::vector<std::function<void()>> pendingInterstitials;
    // The number of click sounds played when each interstitial step was asked for.
    std::vector<int> interstitialRequests;
};

}  // namespace screenstest

#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "screens/SaveStatus.h"

// Decides which screen group is visible and takes input.
class WindowsManager : public engine::Component {
    ENGINE_COMPONENT(WindowsManager)

public:
    void ShowPolicyScreen(std::function<void()> continuation);
    void ShowStartMenu(bool withAllScreensHide);
    void ShowDescriptionScreen();
    void ShowScreenshotsScreen();
    void ShowHelpScreen();
    void ShowLanguagePopup();
    void ShowInstallMinecraftPopup();
    void ShowWatchAdPopup(bool isAuto);
    void ShowSavingPopup();
    void HideSavingPopup();
    void ShowSaveResultPopup(SaveStatus status);
    void ShowLoadingAdPopup();
    void HideLoadingAdPopup();
};

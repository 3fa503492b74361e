#include "screens/WindowsManager.h"

#include "platform/engine/ComponentRegistry.h"

ENGINE_REGISTER_COMPONENT(WindowsManager);

// The screens land with the navigation work; until then these operations change nothing.
void WindowsManager::ShowPolicyScreen(std::function<void()>) {}
void WindowsManager::ShowStartMenu(bool) {}
void WindowsManager::ShowDescriptionScreen() {}
void WindowsManager::ShowScreenshotsScreen() {}
void WindowsManager::ShowHelpScreen() {}
void WindowsManager::ShowLanguagePopup() {}
void WindowsManager::ShowInstallMinecraftPopup() {}
void WindowsManager::ShowWatchAdPopup(bool) {}
void WindowsManager::ShowSavingPopup() {}
void WindowsManager::HideSavingPopup() {}
void WindowsManager::ShowSaveResultPopup(SaveStatus) {}
void WindowsManager::ShowLoadingAdPopup() {}
void WindowsManager::HideLoadingAdPopup() {}

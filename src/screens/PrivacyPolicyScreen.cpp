#include "screens/PrivacyPolicyScreen.h"

#include "core/Core.h"
#include "platform/engine/Application.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(PrivacyPolicyScreen);

void PrivacyPolicyScreen::OnCreate() {
    Listen(okBtn, &BasePopup::OnCloseEvent);
    Listen(closeButton, &BasePopup::OnCloseEvent);
    Listen(cancelBtn, &PrivacyPolicyScreen::OnCancelButtonClick);
}

void PrivacyPolicyScreen::OnDestroy() {
    RemoveListeners(okBtn);
    RemoveListeners(closeButton);
    RemoveListeners(cancelBtn);
}

void PrivacyPolicyScreen::OnCloseEvent() {
    BasePopup::OnCloseEvent();
    Core::Instance()->WindowsManager()->HidePolicyScreen(false);
    // Right after the tap: the buttons go without waiting for the ad step.
    if (isFirstRun)
        DisableButtons();
    isFirstRun = false;
}

void PrivacyPolicyScreen::DisableButtons() {
    if (okBtn)
        okBtn->GetGameObject().SetActive(false);
    if (cancelBtn)
        cancelBtn->GetGameObject().SetActive(false);
}

// Declining the policy ends the app at once: no sound, no log, no confirmation.
void PrivacyPolicyScreen::OnCancelButtonClick() {
    engine::Application::Quit();
}

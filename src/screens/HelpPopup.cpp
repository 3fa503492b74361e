/*
 * Opens the disclaimer and policy screens from help, returns from them through an interstitial,
 * and leads to the start menu on close.
 */
#include "screens/HelpPopup.h"

#include "core/Core.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "screens/SoundsManager.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(HelpPopup);

namespace {
WindowsManager* Windows() {
    return Core::Instance()->WindowsManager();
}
}  // namespace

void HelpPopup::OnCreate() {
    Listen(disclaimerBtn, &HelpPopup::OnDisclaimerButtonClick);
    Listen(policyBtn, &HelpPopup::OnPolicyButtonClick);
}

void HelpPopup::OnDestroy() {
    RemoveListeners(disclaimerBtn);
    RemoveListeners(policyBtn);
}

void HelpPopup::OnCloseEvent() {
    BasePopup::OnCloseEvent();
    engine::Log::Warning("Close help popup");
    Windows()->HideHelpScreen([] { Windows()->ShowStartMenu(false); });
}

void HelpPopup::OnDisclaimerButtonClick() {
    Windows()->IsSecondLayer = true;
    // The continuation holds a handle, not this: if the popup is gone by the time it runs, it does
    // nothing.
    engine::Handle<HelpPopup> self(this);
    Windows()->ShowDisclaimerScreen([self] {
        if (self)
            self->BackToHelpScreen();
    });
}

void HelpPopup::OnPolicyButtonClick() {
    Windows()->IsSecondLayer = true;
    engine::Handle<HelpPopup> self(this);
    Windows()->ShowPolicyScreen([self] {
        if (self)
            self->BackToHelpScreen();
    });
}

void HelpPopup::BackToHelpScreen() {
    Core::Instance()->SoundsManager()->PlayClick();
    Windows()->ShowLoadingAdPopup();
    // Built once and reused. It captures nothing, so it does not depend on this popup still
    // existing. It also hides the loading popup shown above, which stays up until the continuation
    // runs.
    if (!m_backToHelpContinuation) {
        m_backToHelpContinuation = [] {
            Windows()->HideLoadingAdPopup();
            Windows()->ShowHelpScreen();
        };
    }
    Windows()->LoadInterstitial(m_backToHelpContinuation);
}

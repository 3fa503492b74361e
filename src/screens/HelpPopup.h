#pragma once

#include <functional>

#include "platform/engine/Object.h"
#include "platform/ui/Button.h"
#include "screens/BasePopup.h"

// The manual. The disclaimer and the privacy policy open over it as a second layer. It does not
// connect its close button: the scene binds the close control to OnCloseEvent.
class HelpPopup : public BasePopup {
    ENGINE_COMPONENT(HelpPopup)

public:
    // Slides the help screen out after the interstitial step, then brings the main menu back, so
    // the user never faces an empty screen.
    void OnCloseEvent() override;

    void Reflect(engine::FieldVisitor& v) override {
        BasePopup::Reflect(v);
        v.Field("disclaimerBtn", disclaimerBtn);
        v.Field("policyBtn", policyBtn);
    }

protected:
    // Replace the base's hooks (the close button is the scene's to bind).
    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnDisclaimerButtonClick();
    void OnPolicyButtonClick();
    void BackToHelpScreen();

    engine::Handle<ui::Button> disclaimerBtn;
    engine::Handle<ui::Button> policyBtn;
    std::function<void()> m_backToHelpContinuation;
};

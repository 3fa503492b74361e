#pragma once

#include "platform/engine/Object.h"
#include "platform/ui/Button.h"
#include "screens/BasePopup.h"

// The privacy policy, shown at every start before the main menu and on request later. Until its
// first close in a run it offers accept and cancel; after that only its close button remains.
// Acceptance is not stored: each start asks again.
class PrivacyPolicyScreen : public BasePopup {
    ENGINE_COMPONENT(PrivacyPolicyScreen)

public:
    // Accept and close both run this.
    void OnCloseEvent() override;
    // Takes accept and cancel away for the rest of the run.
    void DisableButtons();

    void Reflect(engine::FieldVisitor& v) override {
        BasePopup::Reflect(v);
        v.Field("okBtn", okBtn);
        v.Field("cancelBtn", cancelBtn);
    }

protected:
    // Replace the base's hooks: this screen connects its close button itself, with the others.
    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnCancelButtonClick();

    engine::Handle<ui::Button> okBtn;
    engine::Handle<ui::Button> cancelBtn;
    bool isFirstRun = true;
};

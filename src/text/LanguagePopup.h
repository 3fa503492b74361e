#pragma once

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "screens/BasePopup.h"

// The language choice: English or Russian, each button switching every localized text at once
// and moving the checkmark; the popup stays open until its close button. The checkmarks follow
// the current language when the popup is enabled and at each of its button presses only.
class LanguagePopup : public BasePopup {
    ENGINE_COMPONENT(LanguagePopup)

public:
    void OnEnLangButtonClick();
    void OnRuLangButtonClick();
    // After the click sound, the window manager hides the popup behind the interstitial step.
    void OnCloseEvent() override;

    void Reflect(engine::FieldVisitor& v) override {
        BasePopup::Reflect(v);
        v.Field("russianCheckmark", russianCheckmark);
        v.Field("englishCheckmark", englishCheckmark);
        v.Operation("OnEnLangButtonClick", [this] { OnEnLangButtonClick(); });
        v.Operation("OnRuLangButtonClick", [this] { OnRuLangButtonClick(); });
    }

protected:
    void OnEnable() override;

private:
    void UpdateCheckmarks(bool isEnglish);

    engine::Handle<engine::GameObject> russianCheckmark;
    engine::Handle<engine::GameObject> englishCheckmark;
};

#pragma once

#include <string>

#include "platform/engine/Object.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMeshLabel.h"
#include "screens/BasePopup.h"
#include "screens/SaveStatus.h"

// Shows the outcome of a manual install. The text is set once, when the popup is shown; a
// language change while it is open does not change it. Success and failure also differ in a
// mark and its colour, so the outcome reads at a glance, before the text.
class SaveResultPopup : public BasePopup {
    ENGINE_COMPONENT(SaveResultPopup)

public:
    using SaveStatus = ::SaveStatus;

    void OnCloseEvent() override;
    // "save_succ" or "save_unsucc" in the current language, with the outcome's mark and colour;
    // any other status leaves the popup as it is.
    void SetSavingResultText(SaveStatus status);

    void Reflect(engine::FieldVisitor& v) override {
        BasePopup::Reflect(v);
        v.Field("resultText", resultText);
        v.Field("resultMark", resultMark);
        v.Field("resultAccent", resultAccent);
        v.Field("successSprite", successSprite);
        v.Field("failureSprite", failureSprite);
        v.Field("successColor", successColor);
        v.Field("failureColor", failureColor);
    }

private:
    engine::Handle<ui::TextMeshLabel> resultText;
    // Optional: the outcome's mark (its sprite and colour) and a band in the outcome's colour.
    engine::Handle<ui::Image> resultMark;
    engine::Handle<ui::Image> resultAccent;
    std::string successSprite;
    std::string failureSprite;
    ui::Color successColor{0.3f, 0.8f, 0.45f, 1};
    ui::Color failureColor{0.9f, 0.3f, 0.3f, 1};
};

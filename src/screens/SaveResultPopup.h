#pragma once

#include "platform/engine/Object.h"
#include "platform/ui/TextMeshLabel.h"
#include "screens/BasePopup.h"
#include "screens/SaveStatus.h"

// Shows the outcome of a manual install. The text is set once, when the popup is shown; a
// language change while it is open does not change it.
class SaveResultPopup : public BasePopup {
    ENGINE_COMPONENT(SaveResultPopup)

public:
    using SaveStatus = ::SaveStatus;

    void OnCloseEvent() override;
    // "save_succ" or "save_unsucc" in the current language; any other status leaves the text.
    void SetSavingResultText(SaveStatus status);

    void Reflect(engine::FieldVisitor& v) override {
        BasePopup::Reflect(v);
        v.Field("resultText", resultText);
    }

private:
    engine::Handle<ui::TextMeshLabel> resultText;
};

#pragma once

#include "platform/engine/Component.h"

// The rewarded-install offer: Yes plays a rewarded ad and installs whatever its outcome.
class WatchAdPopup : public engine::Component {
    ENGINE_COMPONENT(WatchAdPopup)

public:
    // True: open the add-on (Install); false: apply it under the save-file name (Install manually).
    bool IsAuto = false;

    void OnYesButtonClick();
    void OnNoButtonClick();

    void Reflect(engine::FieldVisitor& v) override {
        v.Operation("OnYesButtonClick", [this] { OnYesButtonClick(); });
        v.Operation("OnNoButtonClick", [this] { OnNoButtonClick(); });
    }
};

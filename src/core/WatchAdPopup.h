#pragma once

#include "platform/engine/Component.h"

// The rewarded-install offer: Yes plays a rewarded ad and installs whatever its outcome; No
// closes the offer and installs nothing.
class WatchAdPopup : public engine::Component {
    ENGINE_COMPONENT(WatchAdPopup)

public:
    // True: open the add-on (Install); false: apply it under the save-file name (Install manually).
    // The window manager sets it each time it shows the offer.
    bool IsAuto = false;

    void OnYesButtonClick();
    void OnNoButtonClick();

    void Reflect(engine::FieldVisitor& v) override {
        v.Operation("OnYesButtonClick", [this] { OnYesButtonClick(); });
        v.Operation("OnNoButtonClick", [this] { OnNoButtonClick(); });
    }

private:
    // Goes on with the install once the ad has reported back, succeeded or not.
    void ShowRewardedAdsCallback();
};

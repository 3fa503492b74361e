#pragma once

#include "screens/BasePopup.h"

// The add-on description screen; its close slides it out (after the interstitial step) and brings
// the main menu back.
class DescriptionPopup : public BasePopup {
    ENGINE_COMPONENT(DescriptionPopup)

public:
    void OnCloseEvent() override;
};

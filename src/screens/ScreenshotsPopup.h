#pragma once

#include "screens/BasePopup.h"

// The add-on screenshots screen; its close slides it out (after the interstitial step) and brings
// the main menu back.
class ScreenshotsPopup : public BasePopup {
    ENGINE_COMPONENT(ScreenshotsPopup)

public:
    void OnCloseEvent() override;
};

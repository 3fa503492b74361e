#pragma once

#include "screens/BasePopup.h"

// The disclaimer, opened over the help screen. Its close hides it without an ad step and without
// running the continuation the help screen handed over.
class DisclaimerPopup : public BasePopup {
    ENGINE_COMPONENT(DisclaimerPopup)

public:
    void OnCloseEvent() override;
};

#include "core/WatchAdPopup.h"

#include "platform/engine/ComponentRegistry.h"

ENGINE_REGISTER_COMPONENT(WatchAdPopup);

// The offer's answers land with the rewarded ads.
void WatchAdPopup::OnYesButtonClick() {}
void WatchAdPopup::OnNoButtonClick() {}

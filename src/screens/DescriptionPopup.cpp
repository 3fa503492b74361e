/*
 * Closing plays the base click sound, then has the windows manager hide the description screen.
 */
#include "screens/DescriptionPopup.h"

#include "core/Core.h"
#include "platform/engine/ComponentRegistry.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(DescriptionPopup);

void DescriptionPopup::OnCloseEvent() {
    BasePopup::OnCloseEvent();
    Core::Instance()->WindowsManager()->HideDescriptionScreen();
}

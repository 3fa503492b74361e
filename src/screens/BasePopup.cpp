/*
 * Connects the close button for the popup's lifetime; the default handler just plays the click
 * sound.
 */
#include "screens/BasePopup.h"

#include "core/Core.h"
#include "screens/SoundsManager.h"

void BasePopup::OnCreate() {
    Listen(closeButton, &BasePopup::OnCloseEvent);
}

void BasePopup::OnDestroy() {
    RemoveListeners(closeButton);
}

void BasePopup::OnCloseEvent() {
    Core::Instance()->SoundsManager()->PlayClick();
}

/*
 * Closing runs the base popup's close step first, then hands the hiding to the window manager.
 */
#include "screens/ScreenshotsPopup.h"

#include "core/Core.h"
#include "platform/engine/ComponentRegistry.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(ScreenshotsPopup);

void ScreenshotsPopup::OnCloseEvent() {
    BasePopup::OnCloseEvent();
    Core::Instance()->WindowsManager()->HideScreenshotsScreen();
}

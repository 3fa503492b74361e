/*
 * Closing plays the base click sound, logs the click, then has the windows manager hide the
 * disclaimer.
 */
#include "screens/DisclaimerPopup.h"

#include "core/Core.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(DisclaimerPopup);

void DisclaimerPopup::OnCloseEvent() {
    BasePopup::OnCloseEvent();
    engine::Log::Info("Diskl click!");
    Core::Instance()->WindowsManager()->HideDisclaimerScreen(false);
}

/*
 * Closes on a click on either the close button or the background, with the same sound and hide
 * step.
 */
#include "screens/InstallMinecraftPopup.h"

#include "core/Core.h"
#include "platform/engine/ComponentRegistry.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(InstallMinecraftPopup);

void InstallMinecraftPopup::OnCreate() {
    BasePopup::OnCreate();
    // The base's member pointer still reaches the override below through virtual dispatch.
    Listen(background, &BasePopup::OnCloseEvent);
}

void InstallMinecraftPopup::OnDestroy() {
    BasePopup::OnDestroy();
    RemoveListeners(background);
}

void InstallMinecraftPopup::OnCloseEvent() {
    BasePopup::OnCloseEvent();
    Core::Instance()->WindowsManager()->HideInstallMinecraftPopup();
}

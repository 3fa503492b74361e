/*
 * Picks the next step once a connectivity probe has answered. StartMenu stores the mod's names
 * here before the probe, and the two rewarded handlers read them on the result: online leads to
 * the ad offer, offline installs at once without it.
 */
#include "core/ConnectionHandlers.h"

#include "ads/AdsManager.h"
#include "core/Core.h"
#include "install/MinecraftPlugin.h"
#include "platform/engine/ComponentRegistry.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(ConnectionHandlers);

void ConnectionHandlers::InternetConnectionHandlerRewarded(bool result) {
    Core* core = Core::Instance();
    core->WindowsManager()->HideLoadingAdPopup();
    if (result) {
        core->WindowsManager()->ShowWatchAdPopup(true);
    } else {
        MinecraftPlugin::Instance()->AddModFromApp(OpenModPath);
    }
    // Cleared on both branches; while it is set, StartMenu ignores install taps.
    core->InstallBlocked = false;
}

void ConnectionHandlers::InternetConnectionHandlerRewardedManual(bool result) {
    Core* core = Core::Instance();
    core->WindowsManager()->HideLoadingAdPopup();
    if (result) {
        // False marks the manual install, so the offer later continues with the save-file name.
        core->WindowsManager()->ShowWatchAdPopup(false);
    } else {
        core->WindowsManager()->ShowSavingPopup();
        MinecraftPlugin::Instance()->AddModFromAppManually(OpenModPath, OpenModFileName);
    }
    core->InstallBlocked = false;
}

void ConnectionHandlers::InternetAvailableHandler(bool result) {
    Core::Instance()->IsInternetConnected = result;
}

void ConnectionHandlers::InternetConnectionHandler(bool result) {
    if (!result) {
        Core::Instance()->WindowsManager()->HideLoadingAdPopup();
        return;
    }
    AdsManager::Instance()->LoadAdmobInterstitial([this] { OpenWindowHandler(); });
}

void ConnectionHandlers::OpenWindowHandler() {
    Core::Instance()->WindowsManager()->ShowStartMenu(true);
}

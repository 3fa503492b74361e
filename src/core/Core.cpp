/*
 * Caches the sibling managers at creation and then drives the start: one probe records the online
 * flag, the plugin gets its result callbacks, and the policy screen opens with the rest of the
 * sequence as its callback. Callbacks that arrive later hold handles and test them, since the
 * component may be gone by then. Install results from the plugin end here as a popup.
 */
#include "core/Core.h"

#include "ads/AdsManager.h"
#include "core/ConnectionHandlers.h"
#include "core/InternetHelper.h"
#include "install/MinecraftPlugin.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "screens/SoundsManager.h"
#include "screens/TweenController.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(Core);

::WindowsManager* Core::WindowsManager() const {
    return m_windowsManager.Get();
}
::SoundsManager* Core::SoundsManager() const {
    return m_soundsManager.Get();
}
::AdsManager* Core::AdsManager() const {
    return m_adsManager.Get();
}
::ConnectionHandlers* Core::ConnectionHandlers() const {
    return m_connectionHandlers.Get();
}
::TweenController* Core::TweenController() const {
    return m_tweenController.Get();
}

std::span<const std::string_view> Core::RequiredComponents() const {
    // AdsManager is the one cached manager missing from the list, so its handle may be empty. The
    // array is static because the returned span only points at it.
    static constexpr std::string_view kRequired[] = {
        ::WindowsManager::StaticTypeName, ::SoundsManager::StaticTypeName,
        ::ConnectionHandlers::StaticTypeName, ::TweenController::StaticTypeName};
    return kRequired;
}

void Core::OnCreate() {
    if (!s_instance) {
        s_instance = this;
    } else {
        // The first Core stays the instance. A later one returns here before any lookup, so its
        // manager handles remain empty.
        DestroyAsDuplicateOf(*s_instance);
        return;
    }
    m_windowsManager = GetComponent<::WindowsManager>();
    m_soundsManager = GetComponent<::SoundsManager>();
    m_adsManager = GetComponent<::AdsManager>();
    m_connectionHandlers = GetComponent<::ConnectionHandlers>();
    m_tweenController = GetComponent<::TweenController>();
}

void Core::OnStart() {
    engine::Handle<::ConnectionHandlers> handlers = m_connectionHandlers;
    // This probe only sets IsInternetConnected; it does not hold up the policy screen.
    InternetHelper::Instance()->CheckInternetConnection([handlers](bool result) {
        if (handlers)
            handlers->InternetAvailableHandler(result);
    });

    engine::Handle<Core> self(this);
    MinecraftPlugin::Instance()->SetCallbacks(
        [self] {
            if (self)
                self->SavingSucceful();
        },
        [self](const std::string& error) {
            if (self)
                self->SavingUnssucceful(error);
        });

    // The callback shows the loading popup and probes again, separately from the probe above.
    // InternetConnectionHandler then either hides that popup or goes on to load the ad.
    WindowsManager()->ShowPolicyScreen([self] {
        if (!self)
            return;
        self->WindowsManager()->ShowLoadingAdPopup();
        engine::Handle<::ConnectionHandlers> h = self->m_connectionHandlers;
        InternetHelper::Instance()->CheckInternetConnection([h](bool result) {
            if (h)
                h->InternetConnectionHandler(result);
        });
    });
}

void Core::SavingSucceful() {
    // The automatic install reaches the plugin without ConnectionHandlers or WatchAdPopup showing
    // a saving popup, so there may be none to hide here.
    WindowsManager()->HideSavingPopup();
    WindowsManager()->ShowSaveResultPopup(SaveStatus::Successful);
}

// The plugin's error text is logged by the callback proxy; the user sees only the result popup.
void Core::SavingUnssucceful(const std::string&) {
    WindowsManager()->HideSavingPopup();
    WindowsManager()->ShowSaveResultPopup(SaveStatus::Unsuccessful);
}

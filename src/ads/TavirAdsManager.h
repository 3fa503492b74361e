#pragma once

#include <functional>
#include <string>

#include "platform/ads/TavirSdk.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

// Wraps the secondary ad network: initialization with the game identifier, readiness by
// placement, shows with a one-shot result callback, and a bottom banner.
class TavirAdsManager : public engine::Component, public tavir::Listener {
    ENGINE_COMPONENT(TavirAdsManager)

public:
    using ShowCallback = std::function<void(tavir::ShowResult result)>;

    static TavirAdsManager* Instance() { return instance.Get(); }

    bool IsAdsReady() const { return isAdsReady; }

    // Writes one diagnostic line, then: the SDK is initialized and `type` is ready.
    bool IsVideoAdReady(const std::string& type);
    // `callback` replaces any pending one and receives the result once. A placement that isn't
    // ready answers at once with Finished, so the caller goes on as after a completed show.
    void ShowAd(const std::string& type, ShowCallback callback);
    void ShowBanner();

    void OnAdsReady(const std::string& placementId) override;
    void OnAdsError(const std::string& message) override;
    void OnAdsStart(const std::string& placementId) override;
    void OnAdsFinish(const std::string& placementId, tavir::ShowResult result) override;

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("isTestMode", isTestMode);
        v.Field("androidAdsID", androidAdsID);
        v.Field("iOSAdsID", iOSAdsID);
    }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void LogReadiness();
    void OnLoadBannerSuccess();
    void OnLoadBannerFail(const std::string& message);

    bool isTestMode = false;
    std::string androidAdsID = "5108263";
    std::string iOSAdsID;
    ShowCallback showAdsCallback;
    bool isAdsReady = false;
    // The SDK keeps the listener by reference, so it is removed before this component goes.
    tavir::Sdk::ListenerToken m_listenerToken = 0;
    std::shared_ptr<tavir::Sdk> m_listeningSdk;

    static inline engine::Handle<TavirAdsManager> instance;
};

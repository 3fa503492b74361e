#pragma once

#include <memory>

#include "platform/ads/AdmobSdk.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

// One native-ad panel: requests a native ad, shows the panel when it arrives, copies its assets
// into the panel's elements in the next frame, registers them as the ad's views and hides the
// elements for which the ad has no asset.
class NativeAdsManager : public engine::Component {
    ENGINE_COMPONENT(NativeAdsManager)

public:
    // Replaces the loader and asks it for one ad.
    void RequestNativeAd();
    // Shows or hides the panel, but only once an ad has arrived.
    void EnableDisableNativeAd(bool enabled);
    // An ad has arrived and no load has failed since.
    bool NativeAdPanelReady() const { return nativeAdPanelReady; }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("nativeAdPanel", nativeAdPanel);
        v.Field("appIcon", appIcon);
        v.Field("headlines", headlines);
        v.Field("starRating", starRating);
        v.Field("store", store);
        v.Field("bodyText", bodyText);
        v.Field("bigImage", bigImage);
        v.Field("buttonText", buttonText);
        v.Field("buttonBack", buttonBack);
        v.Field("coloredStarsRoot", coloredStarsRoot);
    }

protected:
    void OnUpdate() override;

private:
    void ResetState();
    void HandleUnifiedNativeAdLoaded(std::shared_ptr<admob::UnifiedNativeAd> ad);
    void HandleNativeAdFailedToLoad();
    void FillPanel(admob::UnifiedNativeAd& ad);

    std::shared_ptr<admob::UnifiedNativeAd> nativeAd;
    bool unifiedNativeAdLoaded = false;
    bool nativeAdPanelReady = false;
    engine::Handle<engine::GameObject> nativeAdPanel;
    engine::Handle<engine::GameObject> appIcon;
    engine::Handle<engine::GameObject> headlines;
    engine::Handle<engine::GameObject> starRating;
    engine::Handle<engine::GameObject> store;
    engine::Handle<engine::GameObject> bodyText;
    engine::Handle<engine::GameObject> bigImage;
    engine::Handle<engine::GameObject> buttonText;
    engine::Handle<engine::GameObject> buttonBack;
    engine::Handle<engine::GameObject> coloredStarsRoot;
    std::shared_ptr<admob::AdLoader> adLoader;
    ads::SdkEvent<>::Token m_loadedToken = 0;
    ads::SdkEvent<>::Token m_failedToken = 0;
};

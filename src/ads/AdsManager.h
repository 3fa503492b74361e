#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "ads/AdmobKeysConfigModel.h"
#include "platform/ads/AdmobSdk.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

class NativeAdsManager;

// Drives the primary ad network: starts its SDK once the keys are known, keeps a banner, an
// interstitial and a rewarded ad loaded, shows interstitials at screen changes and rewarded ads
// for the install offer, falling back to the secondary network when nothing is ready.
//
// The SDK raises its events on its own thread; every handler's work runs on the main thread,
// queued through the SDK's main-thread executor.
class AdsManager : public engine::Component {
    ENGINE_COMPONENT(AdsManager)

public:
    enum class BannerShown : std::int32_t { AdMob = 0, TavirAds = 1, None = 2 };

    static AdsManager* Instance() { return instance.Get(); }

    // Shows an interstitial if one becomes ready in time, then runs `callback`: when the ad has
    // closed or both networks' waits have given up. Without a connection, after the first
    // request of a run, the callback runs at once; so it does, with no ad, within
    // interstitialMinSeconds of the last interstitial shown.
    void LoadAdmobInterstitial(std::function<void()> callback);
    // Shows the loaded interstitial, else a ready secondary one, else runs the continuation.
    void ShowInterstitial(std::function<void()> callback);
    bool IsInterstitialLoaded() const;
    // Queues the interstitial's replacement on the executor.
    void CreateAndLoadInterstitial();
    // Replaces the banner by a new one. Before the keys are known the request waits for them.
    void RequestBanner();
    void HandleOnInterstitialAdClosed();

    // Shows an AdMob rewarded ad, else a secondary-network one, else runs `onFail` at once.
    // `onSuccess` runs when the reward was earned; `onFail` when the ad failed, was skipped or
    // closed before its reward.
    void ShowRewardedAdsCombined(std::function<void()> onSuccess, std::function<void()> onFail);
    bool IsRewardedAdLoaded() const;
    // Asks every active panel of nativeAdsManagers for an ad.
    void RequestNewNative();

    bool IsAdmobReady() const { return isAdmobReady; }
    // Empty until the keys have arrived; shared with the key loader.
    const std::shared_ptr<AdmobKeysConfigModel>& AdmobConfigModel() const {
        return admobConfigModel;
    }
    BannerShown CurrentBanner() const { return currentBanner; }
    void SetCurrentBanner(BannerShown banner) { currentBanner = banner; }
    float PopupDelay() const { return popupDelay; }

    void Reflect(engine::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void HandleKeysReady(std::shared_ptr<AdmobKeysConfigModel> keys);
    engine::Task InitAds();
    void HandleInitCompleteAction();
    void StartUpStep();
    static admob::AdRequest CreateAdRequest() { return {}; }
    void CreateAndLoadInterstitialAd();
    void ShowAdmobInterstitial(std::function<void()> callback);
    engine::Task LoadInterstitialsAdmob(std::function<void()> callback);
    engine::Task LoadInterstititalsTavir();
    void RunAdsShown();
    void NoteInterstitialShown();
    bool IsTooSoonForAnInterstitial() const;

    void CreateAndLoadRewardedAd();
    void ShowRewarded(std::function<void()> callbackEarned, std::function<void()> onFailCallback);
    void HandleUserEarnedReward();
    void HandleOnRewardedAdClosed();
    void HandleRewardedFailedToLoad();

    void HandleOnBannerLoaded() { currentBanner = BannerShown::AdMob; }
    void HandleOnBannerFailed() { currentBanner = BannerShown::None; }
    void HandleOnBannerClosed() { currentBanner = BannerShown::None; }

    // Wraps main-thread work as an SDK event handler for any thread.
    template <class... Args>
    std::function<void(Args...)> OnMainThread(void (AdsManager::*handler)());

    std::vector<engine::Handle<NativeAdsManager>> nativeAdsManagers;
    float popupDelay = 5;
    // A publisher's spacing of interstitials, in scaled seconds from one shown to the next
    // request that may show one; 0 lets every request try.
    float interstitialMinSeconds = 0;
    double lastInterstitialShownAt = 0;
    bool interstitialShown = false;
    bool isAdmobReady = false;
    std::shared_ptr<AdmobKeysConfigModel> admobConfigModel;
    BannerShown currentBanner = BannerShown::None;
    std::shared_ptr<admob::BannerView> bannerView;
    std::shared_ptr<admob::InterstitialAd> interstitialAd;
    std::shared_ptr<admob::RewardedAd> rewardedAd;
    bool rewardedAdFailedToLoad = false;
    float waitTime = 0;
    engine::TaskHandle loadingTask;
    std::function<void()> OnRewardEarned;
    std::function<void()> OnAdsShown;
    std::function<void()> OnRewardedFailed;
    bool rewardEarned = false;
    bool bannerRequestWaitsForKeys = false;

    struct BannerTokens {
        int loaded = 0;
        int closed = 0;
        int failed = 0;
    } m_bannerTokens;
    int m_interstitialClosedToken = 0;
    struct RewardedTokens {
        int earned = 0;
        int closed = 0;
        int failed = 0;
    } m_rewardedTokens;

    static inline engine::Handle<AdsManager> instance;
};

constexpr std::array<std::string_view, 3> EnumNames(AdsManager::BannerShown) {
    return {"AdMob", "TavirAds", "None"};
}

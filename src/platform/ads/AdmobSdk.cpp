/*
 * Keeps the ad SDK the app currently uses and supplies an offline one whenever none is set. SetSdk
 * and CurrentSdk share s_sdk under s_mutex, and ExecuteInUpdate forwards to whichever SDK
 * CurrentSdk returns. The offline SDK hands out ad objects that do nothing, but it does run queued
 * actions: they wait in m_executor until m_hook calls RunPending.
 */
#include "platform/ads/AdmobSdk.h"

#include <mutex>
#include <utility>

#include "platform/ads/FrameExecutor.h"

namespace admob {

namespace {

// No network: loads never complete, so no event is ever raised.
class OfflineBanner final : public BannerView {
public:
    void LoadAd(const AdRequest&) override {}
    void Destroy() override {}
};

class OfflineInterstitial final : public InterstitialAd {
public:
    void LoadAd(const AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
    void Destroy() override {}
};

class OfflineRewarded final : public RewardedAd {
public:
    void LoadAd(const AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
};

class OfflineLoader final : public AdLoader {
public:
    void LoadAd(const AdRequest&) override {}
};

class OfflineSdk final : public Sdk {
public:
    OfflineSdk() : m_hook([this] { m_executor.RunPending(); }) {}

    void Initialize(const std::string&) override { Attach(); }
    AdSize CurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) override {
        // The width is passed through unchanged, so FullWidth gives {-1, 50}.
        return {width, 50};
    }
    std::shared_ptr<BannerView> CreateBannerView(const std::string&, AdSize, AdPosition) override {
        return std::make_shared<OfflineBanner>();
    }
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string&) override {
        return std::make_shared<OfflineInterstitial>();
    }
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string&) override {
        return std::make_shared<OfflineRewarded>();
    }
    std::shared_ptr<AdLoader> BuildAdLoader(const std::string&, NativeAdType) override {
        return std::make_shared<OfflineLoader>();
    }
    void ExecuteInUpdate(std::function<void()> action) override {
        // Only the main thread attaches the hook; other threads just queue. Attaching comes before
        // Post, since Attach may clear the queue and would drop the new action.
        if (m_mainThread.IsCurrent())
            Attach();
        m_executor.Post(std::move(action));
    }

private:
    void Attach() {
        if (m_hook.EnsureAttached())
            m_executor.Clear();
    }

    ads::MainThread m_mainThread;
    ads::FrameExecutor m_executor;
    // Declared last so that it is destroyed first, while the executor its callback uses still
    // exists.
    ads::FrameHook m_hook;
};

// Made at start-up, so its main thread is the program's.
const std::shared_ptr<Sdk> s_offline = std::make_shared<OfflineSdk>();
std::mutex s_mutex;
std::shared_ptr<Sdk> s_sdk;

}  // namespace

void SetSdk(std::shared_ptr<Sdk> sdk) {
    // Declared before the lock, so it is destroyed after the mutex is released: if it holds the
    // last reference, the old SDK's destructor can call CurrentSdk without deadlocking.
    std::shared_ptr<Sdk> previous;
    std::lock_guard lock(s_mutex);
    previous = std::exchange(s_sdk, std::move(sdk));
}

std::shared_ptr<Sdk> CurrentSdk() {
    std::lock_guard lock(s_mutex);
    return s_sdk ? s_sdk : s_offline;
}

void ExecuteInUpdate(std::function<void()> action) {
    CurrentSdk()->ExecuteInUpdate(std::move(action));
}

}  // namespace admob

#pragma once

// The primary ad network's SDK, as the app uses it: initialization with the app id, empty ad
// requests, an adaptive banner at the bottom, interstitials, rewarded ads, unified native ads with
// view registration, and a main-thread executor.
//
// The SDK raises its events on a thread of its own. A handler must not touch app state there: it
// queues its work with ExecuteInUpdate, which runs it on the main thread in the executor's next
// per-frame pass. Every other call is made on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/SdkEvent.h"

namespace engine {
class GameObject;
}
namespace render {
class Texture;
}

namespace admob {

// An ad request with nothing in it: no test devices, keywords or extras.
struct AdRequest {};

struct AdError {
    std::string message;
};

struct Reward {
    std::string type;
    double amount = 0;
};

struct AdSize {
    // Asks for the screen's full width.
    static constexpr int FullWidth = -1;
    int width = 0;
    int height = 0;
    friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdPosition { Bottom };

enum class NativeAdType { Unified };

// Shown at its position as soon as it has loaded; Destroy removes it from the screen.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Destroy() = 0;

    ads::SdkEvent<> OnAdLoaded;
    ads::SdkEvent<AdError> OnAdFailedToLoad;
    ads::SdkEvent<> OnAdClosed;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    // Once, when a shown interstitial is dismissed.
    ads::SdkEvent<> OnAdClosed;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    // Raised before OnAdClosed of the same show.
    ads::SdkEvent<Reward> OnUserEarnedReward;
    ads::SdkEvent<> OnAdClosed;
    ads::SdkEvent<AdError> OnAdFailedToLoad;
};

// A native ad's assets. A missing text or icon comes back empty; the image list may be empty.
class UnifiedNativeAd {
public:
    virtual ~UnifiedNativeAd() = default;
    virtual std::shared_ptr<render::Texture> GetIconTexture() const = 0;
    virtual std::optional<std::string> GetHeadlineText() const = 0;
    virtual std::optional<std::string> GetStore() const = 0;
    virtual std::optional<std::string> GetBodyText() const = 0;
    virtual double GetStarRating() const = 0;
    virtual std::vector<std::shared_ptr<render::Texture>> GetImageTextures() const = 0;
    virtual std::optional<std::string> GetCallToActionText() const = 0;

    // Each answers true when the SDK accepted the element as that asset's view.
    virtual bool RegisterIconImageGameObject(engine::GameObject& object) = 0;
    virtual bool RegisterHeadlineTextGameObject(engine::GameObject& object) = 0;
    virtual bool RegisterStoreGameObject(engine::GameObject& object) = 0;
    virtual bool RegisterBodyTextGameObject(engine::GameObject& object) = 0;
    virtual bool RegisterCallToActionGameObject(engine::GameObject& object) = 0;
};

// Loads one native ad per LoadAd; exactly one of its two events follows.
class AdLoader {
public:
    virtual ~AdLoader() = default;
    virtual void LoadAd(const AdRequest& request) = 0;

    ads::SdkEvent<std::shared_ptr<UnifiedNativeAd>> OnUnifiedNativeAdLoaded;
    ads::SdkEvent<AdError> OnAdFailedToLoad;
};

class Sdk {
public:
    virtual ~Sdk() = default;
    // Returns at once; nothing reports its completion.
    virtual void Initialize(const std::string& appId) = 0;
    virtual AdSize CurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) = 0;
    virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                         AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<AdLoader> BuildAdLoader(const std::string& adUnitId,
                                                    NativeAdType type) = 0;
    // Any thread.
    virtual void ExecuteInUpdate(std::function<void()> action) = 0;
};

// The SDK in use. Until one is set (and after SetSdk(nullptr)) an offline SDK answers: it never
// fills an ad, and its executor still runs.
void SetSdk(std::shared_ptr<Sdk> sdk);
std::shared_ptr<Sdk> CurrentSdk();

// Queues `action` on the current SDK's executor; the way back to the main thread from an event.
void ExecuteInUpdate(std::function<void()> action);

}  // namespace admob

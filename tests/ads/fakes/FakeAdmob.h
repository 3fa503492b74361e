/*
 * Declares the ad objects and the SDK that the ad tests use in place of the primary one. The
 * factories return shared ad objects and keep them in lists, so a test can look up an ad by its
 * order of creation and set its state or read its counters. A test raises an ad's events through
 * Raise; the work the handlers queue then waits for a frame or for RunExecutor.
 */
#pragma once

// A primary ad SDK under the test's full control. Supported: every call is recorded; loads never
// complete by themselves (the test sets IsLoaded or raises the events); events are raised on a
// thread of the test's choosing; the executor runs once a frame like the real one, and on demand.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/AdmobSdk.h"
#include "platform/ads/FrameExecutor.h"
#include "platform/engine/GameObject.h"

namespace adtest {

// Destroy sets a flag and frees nothing, so a test can still inspect the banner afterwards.
class FakeBanner final : public admob::BannerView {
public:
    std::string adUnit;
    admob::AdSize size;
    admob::AdPosition position = admob::AdPosition::Bottom;
    int loads = 0;
    bool destroyed = false;
    void LoadAd(const admob::AdRequest&) override { ++loads; }
    void Destroy() override { destroyed = true; }
};

// Show counts the call but neither clears loaded nor raises an event. A test that needs the ad
// used up or closed has to do both itself.
class FakeInterstitial final : public admob::InterstitialAd {
public:
    std::string adUnit;
    int loads = 0;
    int shows = 0;
    bool loaded = false;
    bool destroyed = false;
    // Counts calls of IsLoaded, so a test can tell whether readiness was asked for at all. It is
    // mutable because IsLoaded is const.
    mutable int loadedQueries = 0;
    void LoadAd(const admob::AdRequest&) override { ++loads; }
    bool IsLoaded() const override {
        ++loadedQueries;
        return loaded;
    }
    void Show() override { ++shows; }
    void Destroy() override { destroyed = true; }
};

// Works like the interstitial but has no Destroy and does not count readiness queries. The reward
// is an event for the test to raise, since Show just counts.
class FakeRewarded final : public admob::RewardedAd {
public:
    std::string adUnit;
    int loads = 0;
    int shows = 0;
    bool loaded = false;
    void LoadAd(const admob::AdRequest&) override { ++loads; }
    bool IsLoaded() const override { return loaded; }
    void Show() override { ++shows; }
};

// A new ad lacks everything: no textures or texts, an empty image list and a rating of -1, which
// stands for no rating. Tests fill in the fields directly, and the getters return copies of them.
class FakeNativeAd final : public admob::UnifiedNativeAd {
public:
    std::shared_ptr<render::Texture> icon;
    std::optional<std::string> headline;
    std::optional<std::string> store;
    std::optional<std::string> body;
    double rating = -1;
    std::vector<std::shared_ptr<render::Texture>> images;
    std::optional<std::string> callToAction;
    // What each registration answers.
    bool accepts = true;
    // "Icon", "Headline", "Store", "Body", "CallToAction", each with the object's name.
    std::vector<std::string> registered;

    std::shared_ptr<render::Texture> GetIconTexture() const override { return icon; }
    std::optional<std::string> GetHeadlineText() const override { return headline; }
    std::optional<std::string> GetStore() const override { return store; }
    std::optional<std::string> GetBodyText() const override { return body; }
    double GetStarRating() const override { return rating; }
    std::vector<std::shared_ptr<render::Texture>> GetImageTextures() const override {
        return images;
    }
    std::optional<std::string> GetCallToActionText() const override { return callToAction; }
    bool RegisterIconImageGameObject(engine::GameObject& o) override { return Register("Icon", o); }
    bool RegisterHeadlineTextGameObject(engine::GameObject& o) override {
        return Register("Headline", o);
    }
    bool RegisterStoreGameObject(engine::GameObject& o) override { return Register("Store", o); }
    bool RegisterBodyTextGameObject(engine::GameObject& o) override { return Register("Body", o); }
    bool RegisterCallToActionGameObject(engine::GameObject& o) override {
        return Register("CallToAction", o);
    }

private:
    // Records the attempt before answering, so a refused registration is listed as well. An icon
    // put on an object named Icon gives "Icon:Icon".
    bool Register(const std::string& what, engine::GameObject& o) {
        registered.push_back(what + ":" + o.Name());
        return accepts;
    }
};

// Counts the loads and delivers no ad. Tests invoke the events inherited from the interface, which
// is how an ad or a failure arrives.
class FakeLoader final : public admob::AdLoader {
public:
    std::string adUnit;
    int loads = 0;
    void LoadAd(const admob::AdRequest&) override { ++loads; }
};

// The SDK object itself. Its lists grow with each factory call and are not cleared here, so a
// list's size is the number of requests since the fake was made.
class FakeAdmob final : public admob::Sdk {
public:
    FakeAdmob();
    ~FakeAdmob() override;

    void Initialize(const std::string& appId) override;
    admob::AdSize CurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) override;
    std::shared_ptr<admob::BannerView> CreateBannerView(const std::string& adUnitId,
                                                        admob::AdSize size,
                                                        admob::AdPosition position) override;
    std::shared_ptr<admob::InterstitialAd> CreateInterstitialAd(
        const std::string& adUnitId) override;
    std::shared_ptr<admob::RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    std::shared_ptr<admob::AdLoader> BuildAdLoader(const std::string& adUnitId,
                                                   admob::NativeAdType type) override;
    void ExecuteInUpdate(std::function<void()> action) override;

    // Runs `raise` on another thread when eventsOnOwnThread is set (as the real SDK does), else
    // here; returns when it has run.
    void Raise(const std::function<void()>& raise);
    // Runs the queued actions at once, for tests that want the handlers' work done without a
    // frame.
    void RunExecutor() { m_executor.RunPending(); }
    bool HasQueuedActions() const { return !m_executor.IsEmpty(); }

    // On by default, so handlers that touch engine objects directly instead of queueing the work
    // run on the wrong thread in tests too.
    bool eventsOnOwnThread = true;
    std::vector<std::string> initialized;
    std::vector<int> bannerWidths;
    // These lists share ownership, so an ad that the tested code has dropped or replaced stays
    // available. Index 0 is the first one created.
    std::vector<std::shared_ptr<FakeBanner>> banners;
    std::vector<std::shared_ptr<FakeInterstitial>> interstitials;
    std::vector<std::shared_ptr<FakeRewarded>> rewardedAds;
    std::vector<std::shared_ptr<FakeLoader>> loaders;

private:
    // Makes sure the frame hook is in place. Called from every path that can lead to queued
    // actions, and from the main thread in ExecuteInUpdate.
    void Attach();

    // Lets ExecuteInUpdate tell a main-thread call from one made inside a raised event.
    ads::MainThread m_mainThread;
    ads::FrameExecutor m_executor;
    // Declared after the executor that its callback uses, so it is destroyed first.
    ads::FrameHook m_hook;
};

}  // namespace adtest

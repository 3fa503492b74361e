/*
 * Implements the fake ad SDK: factories that record what they hand out, a queue of actions run by
 * a frame hook, and a way to raise events on another thread. Every factory attaches the hook
 * before it returns an object, so actions queued by that object's later events have a frame to run
 * in. Raised handlers queue their work through ExecuteInUpdate, and the hook or RunExecutor runs
 * it.
 */
#include "ads/fakes/FakeAdmob.h"

namespace adtest {

FakeAdmob::FakeAdmob() : m_hook([this] { m_executor.RunPending(); }) {}

FakeAdmob::~FakeAdmob() {
    // The hook's callback captures this object, so it is detached before the members go.
    m_hook.Detach();
}

void FakeAdmob::Attach() {
    // When EnsureAttached reports true, actions still queued from before are dropped and do not
    // run in the new frames.
    if (m_hook.EnsureAttached())
        m_executor.Clear();
}

void FakeAdmob::Initialize(const std::string& appId) {
    Attach();
    initialized.push_back(appId);
}

admob::AdSize FakeAdmob::CurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) {
    bannerWidths.push_back(width);
    // The same size for every width; tests check the width that was asked for in bannerWidths.
    return {320, 50};
}

std::shared_ptr<admob::BannerView> FakeAdmob::CreateBannerView(const std::string& adUnitId,
                                                               admob::AdSize size,
                                                               admob::AdPosition position) {
    Attach();
    auto banner = std::make_shared<FakeBanner>();
    banner->adUnit = adUnitId;
    banner->size = size;
    banner->position = position;
    banners.push_back(banner);
    return banner;
}

std::shared_ptr<admob::InterstitialAd> FakeAdmob::CreateInterstitialAd(
    const std::string& adUnitId) {
    Attach();
    auto ad = std::make_shared<FakeInterstitial>();
    ad->adUnit = adUnitId;
    interstitials.push_back(ad);
    return ad;
}

std::shared_ptr<admob::RewardedAd> FakeAdmob::CreateRewardedAd(const std::string& adUnitId) {
    Attach();
    auto ad = std::make_shared<FakeRewarded>();
    ad->adUnit = adUnitId;
    rewardedAds.push_back(ad);
    return ad;
}

std::shared_ptr<admob::AdLoader> FakeAdmob::BuildAdLoader(const std::string& adUnitId,
                                                          admob::NativeAdType) {
    Attach();
    auto loader = std::make_shared<FakeLoader>();
    loader->adUnit = adUnitId;
    loaders.push_back(loader);
    return loader;
}

void FakeAdmob::ExecuteInUpdate(std::function<void()> action) {
    // Handlers may call this from the thread that Raise starts. Attaching is left to the main
    // thread, while posting happens on either.
    if (m_mainThread.IsCurrent())
        Attach();
    m_executor.Post(std::move(action));
}

void FakeAdmob::Raise(const std::function<void()>& raise) {
    if (!eventsOnOwnThread) {
        raise();
        return;
    }
    std::thread thread(raise);
    // Waiting here lets callers capture locals by reference. An exception that leaves `raise` on
    // this thread ends the process, since nothing catches it.
    thread.join();
}

}  // namespace adtest

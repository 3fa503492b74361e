#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/ads/SimulatedAds.h"
#include "backends/ads/SimulatedAdsSupport.h"
#include "platform/ads/AdmobSdk.h"
#include "platform/ads/FrameExecutor.h"

namespace simads {

// The primary network's stand-in. Its per-frame pass, at the start of each frame: waits until the
// events handed to its event thread in the previous pass have been raised, runs the executor's
// queue, then settles what is due by now (loads, closes) and hands their events to the event
// thread, returning once it has taken them. Events thus arrive on another thread while the rest
// of the frame runs, and what their handlers queue runs at the start of the next frame: the same
// frame in every fixed-step run.
class SimulatedAdmob final : public admob::Sdk,
                             public std::enable_shared_from_this<SimulatedAdmob> {
public:
    explicit SimulatedAdmob(SimulatedAdsOptions options);
    ~SimulatedAdmob() override;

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

    // For its ads, on the main thread.
    const SimulatedAdsOptions& Options() const { return m_options; }
    void After(double seconds, std::function<void()> work);
    void Raise(std::function<void()> raise) { m_events.Post(std::move(raise)); }
    // Runs `tick` in every pass until it answers false.
    void EveryFrame(std::function<bool()> tick) { m_tickers.push_back(std::move(tick)); }
    void Attach();

private:
    void Pass();

    SimulatedAdsOptions m_options;
    ads::MainThread m_mainThread;
    ads::FrameExecutor m_executor;
    GameTimers m_timers;
    std::vector<std::function<bool()>> m_tickers;
    EventThread m_events;
    ads::FrameHook m_hook;
};

}  // namespace simads

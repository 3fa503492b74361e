#pragma once

#include <map>
#include <memory>
#include <string>

#include "backends/ads/SimulatedAds.h"
#include "backends/ads/SimulatedAdsSupport.h"
#include "backends/ads/TestAdViews.h"
#include "platform/ads/FrameExecutor.h"
#include "platform/ads/TavirSdk.h"

namespace simads {

// The secondary network's stand-in. Initialization completes `latency` after Initialize; the
// placements "Interstitial_Android" (the default) and "Rewarded_Android" then load, each ready
// `latency` later, and load again after each show. Notifications and callbacks run on the main
// thread in its per-frame pass.
class SimulatedTavir final : public tavir::Sdk {
public:
    explicit SimulatedTavir(SimulatedAdsOptions options);
    ~SimulatedTavir() override;

    void Initialize(const std::string& gameId, bool testMode) override;
    ListenerToken AddListener(tavir::Listener& listener) override;
    void RemoveListener(ListenerToken token) override;
    bool IsInitialized() const override { return m_initialized; }
    bool IsReady() const override;
    bool IsReady(const std::string& placementId) const override;
    void Show(const std::string& placementId) override;
    void SetBannerPosition(tavir::BannerPosition position) override { m_bannerPosition = position; }
    void LoadBanner(const std::string& placementId, tavir::BannerLoadOptions options) override;
    void ShowBanner(const std::string& placementId, tavir::BannerOptions options) override;

private:
    void Attach();
    void Pass();
    void After(double seconds, std::function<void()> work);
    void LoadPlacement(const std::string& placementId);
    void EndShow(const std::string& placementId, tavir::ShowResult result);
    template <class Notify>
    void NotifyListeners(Notify notify);

    SimulatedAdsOptions m_options;
    bool m_initialized = false;
    bool m_initializing = false;
    std::map<std::string, bool> m_ready;
    std::map<ListenerToken, tavir::Listener*> m_listeners;
    ListenerToken m_nextToken = 1;
    tavir::BannerPosition m_bannerPosition = tavir::BannerPosition::BottomCenter;
    // The show on screen, and its placement; one at a time.
    std::unique_ptr<TestAdView> m_view;
    std::string m_showing;
    std::unique_ptr<TestBannerView> m_banner;
    ads::FrameExecutor m_executor;
    GameTimers m_timers;
    ads::FrameHook m_hook;
    // Scheduled work checks it, so nothing runs for an SDK that is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace simads

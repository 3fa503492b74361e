/*
 * Stands in for the secondary ad SDK by storing state in public members that tests write and read.
 * Calls from the manager are added to lists and have no further effect: initializing does not set
 * initialized, and showing does not finish. A test plays the SDK's part afterwards by calling
 * Finish or NotifyReady, or the callbacks kept in pendingBannerLoad.
 */
#pragma once

// A secondary ad SDK under the test's full control: readiness and initialization are set by the
// test, every call is recorded, and notifications and banner callbacks are delivered when the
// test says, on the main thread (as the real SDK's executor delivers them).

#include <map>
#include <string>
#include <vector>

#include "platform/ads/TavirSdk.h"

namespace adtest {

class FakeTavir final : public tavir::Sdk {
public:
    struct Init {
        std::string gameId;
        bool testMode;
    };

    void Initialize(const std::string& gameId, bool testMode) override {
        inits.push_back({gameId, testMode});
    }
    // Stores the address without owning it, so a listener must be removed before it is destroyed.
    // Tokens count up from 1 and are not used again after a removal.
    ListenerToken AddListener(tavir::Listener& listener) override {
        listeners[m_nextToken] = &listener;
        return m_nextToken++;
    }
    void RemoveListener(ListenerToken token) override { listeners.erase(token); }
    bool IsInitialized() const override { return initialized; }
    bool IsReady() const override { return IsReady(defaultPlacement); }
    // A placement that was never set counts as not ready. The lookup uses find because operator[]
    // would insert an entry and cannot be called in a const method.
    bool IsReady(const std::string& placementId) const override {
        auto it = ready.find(placementId);
        return it != ready.end() && it->second;
    }
    void Show(const std::string& placementId) override { shows.push_back(placementId); }
    void SetBannerPosition(tavir::BannerPosition position) override {
        bannerPositions.push_back(position);
    }
    void LoadBanner(const std::string& placementId, tavir::BannerLoadOptions options) override {
        bannerLoads.push_back(placementId);
        // Keeps the latest load alone; an earlier one that was not answered is overwritten.
        pendingBannerLoad = std::move(options);
    }
    void ShowBanner(const std::string& placementId, tavir::BannerOptions) override {
        bannerShows.push_back(placementId);
    }

    // Initialized, with these placements ready.
    void MakeReady(std::initializer_list<const char*> placements) {
        // Adds to what is already ready; placements set earlier keep their state.
        initialized = true;
        for (const char* p : placements)
            ready[p] = true;
    }
    void Finish(const std::string& placementId, tavir::ShowResult result) {
        // Loops over a copy of the map, so a listener may add or remove listeners during the call
        // without breaking the iteration. One added meanwhile is not called this time.
        for (auto& [token, listener] : Listeners())
            listener->OnAdsFinish(placementId, result);
    }
    void NotifyReady(const std::string& placementId) {
        for (auto& [token, listener] : Listeners())
            listener->OnAdsReady(placementId);
    }

    // The placement that IsReady without an argument answers for.
    std::string defaultPlacement = "Interstitial_Android";
    bool initialized = false;
    std::map<std::string, bool> ready;
    std::vector<Init> inits;
    std::map<ListenerToken, tavir::Listener*> listeners;
    std::vector<std::string> shows;
    std::vector<tavir::BannerPosition> bannerPositions;
    std::vector<std::string> bannerLoads;
    std::vector<std::string> bannerShows;
    tavir::BannerLoadOptions pendingBannerLoad;

private:
    // Returns by value on purpose: the loops above need a copy that stays unchanged while
    // listeners run.
    std::map<ListenerToken, tavir::Listener*> Listeners() const { return listeners; }
    ListenerToken m_nextToken = 1;
};

}  // namespace adtest

/*
 * Imitates an ad SDK by turning its calls into work for later frames: notices due at once go
 * through m_executor, delayed ones through m_timers, and Pass drains both. A load makes a
 * placement ready, Show uses that up, and EndShow reports the result and loads the placement
 * again. The entry points that queue work call Attach first, which wipes the state when the engine
 * is new. Jobs that touch this object hold a copy of m_alive and do nothing once the destructor
 * has cleared it.
 */
#include "backends/ads/SimulatedTavir.h"

#include <vector>

#include "platform/engine/Log.h"

namespace simads {

namespace {
constexpr const char* kPrefix = "TavirAds (simulated): ";
constexpr const char* kDefaultPlacement = "Interstitial_Android";
const char* const kPlacements[] = {"Interstitial_Android", "Rewarded_Android"};

void Say(const std::string& text) {
    engine::Log::Info(kPrefix + text);
}
}  // namespace

SimulatedTavir::SimulatedTavir(SimulatedAdsOptions options)
    : m_options(std::move(options)), m_hook([this] { Pass(); }) {}

// The flag is shared, so a job or close callback that outlives this object can still read it,
// finds false and leaves `this` alone.
SimulatedTavir::~SimulatedTavir() {
    *m_alive = false;
    m_hook.Detach();
}

// Listeners, their tokens and the banner position survive the wipe, so a registered listener hears
// the new run too, but Initialize has to be called again.
void SimulatedTavir::Attach() {
    if (!m_hook.EnsureAttached())
        return;
    // A new engine is a new run of the app: the SDK starts over.
    m_executor.Clear();
    m_timers.Clear();
    m_view.reset();
    m_showing.clear();
    m_banner.reset();
    m_initialized = false;
    m_initializing = false;
    m_ready.clear();
}

// Whatever a timer's work posts to m_executor waits for the next frame, as the queue is drained
// before the timers.
void SimulatedTavir::Pass() {
    m_executor.RunPending();
    m_timers.RunDue(GameTime());
}

void SimulatedTavir::After(double seconds, std::function<void()> work) {
    m_timers.At(GameTime() + seconds, std::move(work));
}

template <class Notify>
void SimulatedTavir::NotifyListeners(Notify notify) {
    std::vector<ListenerToken> tokens;
    for (auto& [token, listener] : m_listeners)
        tokens.push_back(token);
    // A listener may remove itself or another one while it is notified.
    for (ListenerToken token : tokens) {
        // With listeners 1, 2 and 3, if 1 removes 2, the lookup skips 2 and still reaches 3.
        if (auto it = m_listeners.find(token); it != m_listeners.end())
            notify(*it->second);
    }
}

// With a latency of 2 and a call at game time 10, m_initialized turns true at 12 and the
// placements' loads end at 14. Another call on the same engine only logs.
void SimulatedTavir::Initialize(const std::string& gameId, bool testMode) {
    Attach();
    Say("initialize " + gameId + (testMode ? " (test mode)" : ""));
    if (m_initialized || m_initializing)
        return;
    m_initializing = true;
    After(m_options.latency, [this, alive = m_alive] {
        if (!*alive)
            return;
        m_initializing = false;
        m_initialized = true;
        for (const char* placement : kPlacements)
            LoadPlacement(placement);
    });
}

void SimulatedTavir::LoadPlacement(const std::string& placementId) {
    Say("load " + placementId);
    After(m_options.latency, [this, alive = m_alive, placementId] {
        if (!*alive)
            return;
        if (m_options.secondary == Fill::Fill) {
            // Set before the notice, so a listener can call Show from OnAdsReady.
            m_ready[placementId] = true;
            NotifyListeners([&](tavir::Listener& l) { l.OnAdsReady(placementId); });
        } else {
            NotifyListeners(
                [&](tavir::Listener& l) { l.OnAdsError("No fill for " + placementId); });
        }
    });
}

// Keeps only the address, so the listener must be removed before it is destroyed.
tavir::Sdk::ListenerToken SimulatedTavir::AddListener(tavir::Listener& listener) {
    Attach();
    ListenerToken token = m_nextToken++;
    m_listeners.emplace(token, &listener);
    return token;
}

void SimulatedTavir::RemoveListener(ListenerToken token) {
    m_listeners.erase(token);
}

bool SimulatedTavir::IsReady() const {
    return IsReady(kDefaultPlacement);
}

bool SimulatedTavir::IsReady(const std::string& placementId) const {
    auto it = m_ready.find(placementId);
    return m_initialized && it != m_ready.end() && it->second;
}

void SimulatedTavir::Show(const std::string& placementId) {
    Attach();
    Say("show " + placementId);
    if (!IsReady(placementId)) {
        m_executor.Post([this, alive = m_alive, placementId] {
            if (*alive)
                NotifyListeners([&](tavir::Listener& l) {
                    l.OnAdsFinish(placementId, tavir::ShowResult::Failed);
                });
        });
        return;
    }
    m_ready[placementId] = false;
    m_executor.Post([this, alive = m_alive, placementId] {
        if (*alive)
            NotifyListeners([&](tavir::Listener& l) { l.OnAdsStart(placementId); });
    });
    if (!m_showing.empty())
        EndShow(m_showing, tavir::ShowResult::Skipped);  // a new show replaces the one on screen
    m_showing = placementId;
    // An ended view lives until the queue lets go of it, so a late click is checked against
    // m_showing.
    m_view = std::make_unique<TestAdView>("Test ad", "TavirAds " + placementId,
                                          [this, alive = m_alive, placementId] {
                                              if (*alive && m_showing == placementId)
                                                  EndShow(placementId, tavir::ShowResult::Skipped);
                                          });
    After(m_options.showTime, [this, alive = m_alive, placementId] {
        if (!*alive || m_showing != placementId)
            return;
        // Skip gives Skipped for every placement; Close does so for the rewarded one only, and
        // closing an interstitial counts as Finished.
        tavir::ShowResult result = tavir::ShowResult::Finished;
        if (m_options.viewer == Viewer::Skip ||
            (m_options.viewer == Viewer::Close && placementId == "Rewarded_Android"))
            result = tavir::ShowResult::Skipped;
        EndShow(placementId, result);
    });
}

// The view rides in an empty job and is destroyed with it; the shared_ptr keeps that job copyable.
void SimulatedTavir::EndShow(const std::string& placementId, tavir::ShowResult result) {
    m_showing.clear();
    // The view goes after this call: its close button may be what ended the show.
    m_executor.Post([view = std::shared_ptr<TestAdView>(std::move(m_view))] {});
    NotifyListeners([&](tavir::Listener& l) { l.OnAdsFinish(placementId, result); });
    LoadPlacement(placementId);
}

void SimulatedTavir::LoadBanner(const std::string& placementId, tavir::BannerLoadOptions options) {
    Attach();
    Say("load banner " + placementId);
    After(m_options.latency, [this, alive = m_alive, options = std::move(options)] {
        if (!*alive)
            return;
        if (m_options.secondary == Fill::Fill) {
            if (options.loadCallback)
                options.loadCallback();
        } else if (options.errorCallback) {
            options.errorCallback("No fill");
        }
    });
}

void SimulatedTavir::ShowBanner(const std::string& placementId, tavir::BannerOptions options) {
    Attach();
    Say("show banner " + placementId);
    // The new bar is built before the old one is destroyed.
    m_banner = std::make_unique<TestBannerView>("Test banner: TavirAds " + placementId);
    m_executor.Post([alive = m_alive, show = std::move(options.showCallback)] {
        if (*alive && show)
            show();
    });
}

}  // namespace simads

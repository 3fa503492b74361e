/*
 * Plays the part of the AdMob SDK in game time: loads succeed or fail after a set latency, and ads
 * appear as test views. An ad object logs the request and leaves its work with After. Pass runs
 * that work on the main thread once it is due, where it changes the ad's state and view, and Raise
 * sends the ad's events to the event thread. Ads hold the SDK weakly and pending loads hold their
 * ads weakly, so either side may go first and late work then does nothing. The SDK object must be
 * owned by a shared_ptr, because the create methods hand out weak_from_this().
 */
#include "backends/ads/SimulatedAdmob.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <vector>

#include "backends/ads/TestAdViews.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Screen.h"

namespace simads {

namespace {

constexpr const char* kPrefix = "AdMob (simulated): ";
const admob::AdError kNoFill{"No fill"};

void Say(const std::string& text) {
    engine::Log::Info(kPrefix + text);
}

// One shown full-screen ad: it ends once, when its time is up or its close button is clicked.
// `end` gets whether the ad was seen to its end.
class Showing {
public:
    // Hands the show to the SDK's timer and ticker, so the caller has nothing to keep. At its
    // deadline a rewarded ad counts as watched only when the viewer is Watch, while an ad without
    // a reward always does; a click on the close button reports false for both. `end` is not
    // called at all when Attach clears the timers first.
    static void Start(SimulatedAdmob& sdk, const std::string& kind, const std::string& adUnit,
                      bool rewarded, std::function<void(bool watched)> end) {
        auto show = std::shared_ptr<Showing>(new Showing(std::move(end)));
        double showTime = sdk.Options().showTime;
        double endsAt = GameTime() + showTime;
        // The show owns the view and the view holds this handler, so a strong pointer would make a
        // cycle that outlives the show when Attach drops its timer and ticker.
        std::weak_ptr<Showing> weak = show;
        show->m_view =
            std::make_unique<TestAdView>("Test ad", "AdMob " + kind + " " + adUnit, [weak] {
                if (auto s = weak.lock())
                    s->End(false);
            });
        // The timer and the ticker keep the show alive until it has ended.
        sdk.After(showTime, [show, watched = sdk.Options().viewer == Viewer::Watch || !rewarded] {
            // After an early close this still fires at the deadline, and End returns at once.
            show->End(watched);
        });
        sdk.EveryFrame([show, endsAt, rewarded] {
            // Pass runs the timers before the tickers, so a show whose time is up is dropped in
            // that same pass.
            if (show->m_ended)
                return false;
            // Rounds up to whole seconds: 2.4 s left reads 3. The 1e-6 absorbs rounding in the
            // summed frame time, so 2.0000001 s left reads 2 and not 3.
            int left = static_cast<int>(std::ceil(endsAt - GameTime() - 1e-6));
            show->SetStatus((rewarded ? "Reward in " : "Closes in ") +
                            std::to_string(std::max(left, 0)) + " s");
            return true;
        });
    }

private:
    explicit Showing(std::function<void(bool)> end) : m_end(std::move(end)) {}
    void SetStatus(const std::string& text) {
        // The ticker calls this in each pass, but the view is touched only when the text changes,
        // about once a second.
        if (text != m_status && m_view)
            m_view->SetStatus(m_status = text);
    }
    void End(bool watched) {
        if (m_ended)
            return;
        // Set before the view goes and `end` runs, so the timer and the close button can't both
        // end the show.
        m_ended = true;
        m_view.reset();
        if (auto end = std::exchange(m_end, nullptr))
            end(watched);
    }

    std::function<void(bool)> m_end;
    std::unique_ptr<TestAdView> m_view;
    std::string m_status;
    bool m_ended = false;
};

// A banner has no show step: its view appears when a load is filled and stays until Destroy or the
// end of the object. Another filled load replaces the view.
class SimBanner final : public admob::BannerView, public std::enable_shared_from_this<SimBanner> {
public:
    SimBanner(std::weak_ptr<SimulatedAdmob> sdk, std::string adUnit)
        : m_sdk(std::move(sdk)), m_adUnit(std::move(adUnit)) {}

    void LoadAd(const admob::AdRequest&) override {
        auto sdk = m_sdk.lock();
        if (!sdk || m_destroyed)
            return;
        // Attach has to come before After: with a new engine it clears the timers, and would take
        // this load with them.
        sdk->Attach();
        Say("load banner " + m_adUnit);
        std::weak_ptr<SimBanner> weak = weak_from_this();
        sdk->After(sdk->Options().latency, [weak, sdk = m_sdk] {
            auto self = weak.lock();
            auto owner = sdk.lock();
            // Destroy may have been called during the latency; the load then ends without a view
            // or an event.
            if (!self || !owner || self->m_destroyed)
                return;
            if (owner->Options().primary == Fill::Fill) {
                self->m_view =
                    std::make_unique<TestBannerView>("Test banner: AdMob " + self->m_adUnit);
                // The view was made here on the main thread, and only the event goes to the event
                // thread. The job holds the banner strongly, so the banner lives until its
                // handlers have returned.
                owner->Raise([self] { self->OnAdLoaded.Invoke(); });
            } else {
                owner->Raise([self] { self->OnAdFailedToLoad.Invoke(kNoFill); });
            }
        });
    }
    // This is final, as later loads return at once. An event already handed to the event thread is
    // still raised.
    void Destroy() override {
        m_destroyed = true;
        m_view.reset();
    }

private:
    std::weak_ptr<SimulatedAdmob> m_sdk;
    std::string m_adUnit;
    bool m_destroyed = false;
    std::unique_ptr<TestBannerView> m_view;
};

// A full-screen ad without a reward. One load is good for one show: LoadAd sets m_loaded after the
// latency, Show clears it, and the next show needs another load.
class SimInterstitial final : public admob::InterstitialAd,
                              public std::enable_shared_from_this<SimInterstitial> {
public:
    SimInterstitial(std::weak_ptr<SimulatedAdmob> sdk, std::string adUnit)
        : m_sdk(std::move(sdk)), m_adUnit(std::move(adUnit)) {}

    void LoadAd(const admob::AdRequest&) override {
        auto sdk = m_sdk.lock();
        if (!sdk || m_destroyed)
            return;
        sdk->Attach();
        Say("load interstitial " + m_adUnit);
        std::weak_ptr<SimInterstitial> weak = weak_from_this();
        sdk->After(sdk->Options().latency, [weak, fill = sdk->Options().primary] {
            // Neither outcome raises an event, so a caller learns of a fill from IsLoaded(). No
            // fill leaves m_loaded as it was.
            if (auto self = weak.lock(); self && !self->m_destroyed && fill == Fill::Fill)
                self->m_loaded = true;
        });
    }
    bool IsLoaded() const override { return m_loaded; }
    void Show() override {
        auto sdk = m_sdk.lock();
        if (!sdk || !m_loaded)
            return;
        Say("show interstitial " + m_adUnit);
        m_loaded = false;
        std::weak_ptr<SimInterstitial> weak = weak_from_this();
        // Running out of time and being closed by a click come to the same thing here, so the flag
        // is ignored.
        Showing::Start(*sdk, "interstitial", m_adUnit, false, [weak, sdk = m_sdk](bool) {
            auto self = weak.lock();
            auto owner = sdk.lock();
            if (self && owner && !self->m_destroyed)
                owner->Raise([self] { self->OnAdClosed.Invoke(); });
        });
    }
    // Keeps a pending load and later shows from taking effect. An ad already on screen stays until
    // its time is up or it is clicked away, but OnAdClosed is then not raised.
    void Destroy() override {
        m_destroyed = true;
        m_loaded = false;
    }

private:
    std::weak_ptr<SimulatedAdmob> m_sdk;
    std::string m_adUnit;
    bool m_loaded = false;
    bool m_destroyed = false;
};

// Follows the interstitial's cycle of one load for one show, with two differences: a load without
// fill is reported through OnAdFailedToLoad, and there is no Destroy. Dropping the last reference
// takes its place, since pending callbacks hold the ad weakly.
class SimRewarded final : public admob::RewardedAd,
                          public std::enable_shared_from_this<SimRewarded> {
public:
    SimRewarded(std::weak_ptr<SimulatedAdmob> sdk, std::string adUnit)
        : m_sdk(std::move(sdk)), m_adUnit(std::move(adUnit)) {}

    void LoadAd(const admob::AdRequest&) override {
        auto sdk = m_sdk.lock();
        if (!sdk)
            return;
        sdk->Attach();
        Say("load rewarded " + m_adUnit);
        std::weak_ptr<SimRewarded> weak = weak_from_this();
        sdk->After(sdk->Options().latency, [weak, sdk = m_sdk] {
            auto self = weak.lock();
            auto owner = sdk.lock();
            if (!self || !owner)
                return;
            if (owner->Options().primary == Fill::Fill) {
                // A filled load raises no event; it can be seen only through IsLoaded().
                self->m_loaded = true;
            } else {
                owner->Raise([self] { self->OnAdFailedToLoad.Invoke(kNoFill); });
            }
        });
    }
    bool IsLoaded() const override { return m_loaded; }
    void Show() override {
        auto sdk = m_sdk.lock();
        if (!sdk || !m_loaded)
            return;
        Say("show rewarded " + m_adUnit);
        m_loaded = false;
        std::weak_ptr<SimRewarded> weak = weak_from_this();
        Showing::Start(*sdk, "rewarded ad", m_adUnit, true, [weak, sdk = m_sdk](bool watched) {
            auto self = weak.lock();
            auto owner = sdk.lock();
            // An ad dropped by its owner while on screen raises neither the reward nor the close.
            if (!self || !owner)
                return;
            // Both events are raised in one job, so the reward comes before the close. A show that
            // wasn't watched to the end raises OnAdClosed alone.
            owner->Raise([self, watched] {
                if (watched)
                    self->OnUserEarnedReward.Invoke(admob::Reward{"reward", 1});
                self->OnAdClosed.Invoke();
            });
        });
    }

private:
    std::weak_ptr<SimulatedAdmob> m_sdk;
    std::string m_adUnit;
    bool m_loaded = false;
};

// Put by the SDK on each element it takes as one of a native ad's views: a tap on the element is
// a click on the ad.
class NativeAdClickArea final : public engine::Component, public ui::PointerClickHandler {
    ENGINE_COMPONENT(NativeAdClickArea)

public:
    std::function<void()> onClick;
    void OnPointerClick(const ui::PointerEventData& /*event*/) override {
        if (onClick)
            onClick();
    }
};

// The assets of one native ad, filled in before the ad reaches a handler. An empty optional, a
// null icon or a rating of -1 means that the sample gave no usable value.
class SimNativeAd final : public admob::UnifiedNativeAd {
public:
    std::string adUnit;
    std::shared_ptr<render::Texture> icon;
    std::optional<std::string> headline, store, body, callToAction;
    double rating = -1;
    std::vector<std::shared_ptr<render::Texture>> images;

    std::shared_ptr<render::Texture> GetIconTexture() const override { return icon; }
    std::optional<std::string> GetHeadlineText() const override { return headline; }
    std::optional<std::string> GetStore() const override { return store; }
    std::optional<std::string> GetBodyText() const override { return body; }
    double GetStarRating() const override { return rating; }
    std::vector<std::shared_ptr<render::Texture>> GetImageTextures() const override {
        return images;
    }
    std::optional<std::string> GetCallToActionText() const override { return callToAction; }

    bool RegisterIconImageGameObject(engine::GameObject& o) override { return Register(o, "icon"); }
    bool RegisterHeadlineTextGameObject(engine::GameObject& o) override {
        return Register(o, "headline");
    }
    bool RegisterStoreGameObject(engine::GameObject& o) override { return Register(o, "store"); }
    bool RegisterBodyTextGameObject(engine::GameObject& o) override { return Register(o, "body"); }
    bool RegisterCallToActionGameObject(engine::GameObject& o) override {
        return Register(o, "call to action");
    }

private:
    // An element is accepted while it can be seen; from then on a tap on it is the ad's click.
    bool Register(engine::GameObject& o, const char* asset) {
        // A refused element is left untouched, so the caller can register it again once it is
        // active.
        if (!o.IsActiveInHierarchy())
            return false;
        // An element registered before keeps its one click area and gets a new handler, so a tap
        // counts for the latest registration only.
        auto* area = o.GetComponent<NativeAdClickArea>();
        if (!area)
            area = o.AddComponent<NativeAdClickArea>();
        // The ad unit is copied so that the element doesn't keep the ad alive. `asset` is kept as
        // a bare pointer, so callers must pass string literals.
        area->onClick = [unit = adUnit, asset] {
            Say("click native " + unit + " (" + asset + ")");
        };
        // Taps have to be able to hit the graphic, or the click area would not hear of them.
        if (auto* graphic = o.GetComponent<ui::Graphic>())
            graphic->SetRaycastTarget(true);
        return true;
    }
};

// A path starting with "/" is kept, while "ads/native-sample.json" becomes the assets path
// followed by "/ads/native-sample.json".
std::string SamplePath(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    return engine::Application::AssetsPath() + "/" + path;
}

// Null (with a warning) when the sample can't be read. Missing keys are missing assets.
std::shared_ptr<SimNativeAd> LoadSample(const std::string& path) {
    std::ifstream file(SamplePath(path), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // The last argument turns exceptions off: malformed JSON gives a discarded value, which is
    // tested below along with a file that didn't open.
    auto document = nlohmann::json::parse(text.str(), nullptr, false);
    if (!file || document.is_discarded() || !document.is_object()) {
        engine::Log::Warning(std::string(kPrefix) + "the native ad sample '" + path +
                             "' can't be read as a JSON object");
        return nullptr;
    }
    auto ad = std::make_shared<SimNativeAd>();
    // A value of the wrong type counts as missing: "store": 5 leaves the store empty.
    auto text_of = [&document](const char* key) -> std::optional<std::string> {
        auto it = document.find(key);
        if (it == document.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    ad->headline = text_of("headline");
    ad->store = text_of("store");
    ad->body = text_of("body");
    ad->callToAction = text_of("callToAction");
    if (auto it = document.find("starRating"); it != document.end() && it->is_number())
        ad->rating = it->get<double>();
    if (auto icon = text_of("icon"))
        ad->icon = ui::Resources::Texture(*icon);
    if (auto it = document.find("images"); it != document.end() && it->is_array()) {
        // Entries that aren't strings or give no texture are skipped, so the ad may hold fewer
        // images than the sample lists, at other indexes.
        for (auto& image : *it) {
            if (!image.is_string())
                continue;
            if (auto texture = ui::Resources::Texture(image.get<std::string>()))
                ad->images.push_back(std::move(texture));
        }
    }
    return ad;
}

// Reads the sample again for each filled load, so each one gives a new ad object.
class SimLoader final : public admob::AdLoader, public std::enable_shared_from_this<SimLoader> {
public:
    SimLoader(std::weak_ptr<SimulatedAdmob> sdk, std::string adUnit)
        : m_sdk(std::move(sdk)), m_adUnit(std::move(adUnit)) {}

    void LoadAd(const admob::AdRequest&) override {
        auto sdk = m_sdk.lock();
        if (!sdk)
            return;
        sdk->Attach();
        Say("load native " + m_adUnit);
        std::weak_ptr<SimLoader> weak = weak_from_this();
        sdk->After(sdk->Options().latency, [weak, sdk = m_sdk] {
            auto self = weak.lock();
            auto owner = sdk.lock();
            if (!self || !owner)
                return;
            std::shared_ptr<SimNativeAd> ad;
            // No fill and an unreadable sample both leave `ad` null and end in the same "No fill"
            // event; only the logged warning tells them apart.
            if (owner->Options().primary == Fill::Fill)
                ad = LoadSample(owner->Options().nativeSample);
            // Has to be set before the ad is handed out, since Register copies it into the click
            // handlers.
            if (ad)
                ad->adUnit = self->m_adUnit;
            if (ad) {
                owner->Raise([self, ad] { self->OnUnifiedNativeAdLoaded.Invoke(ad); });
            } else {
                owner->Raise([self] { self->OnAdFailedToLoad.Invoke(kNoFill); });
            }
        });
    }

private:
    std::weak_ptr<SimulatedAdmob> m_sdk;
    std::string m_adUnit;
};

}  // namespace

SimulatedAdmob::SimulatedAdmob(SimulatedAdsOptions options)
    : m_options(std::move(options)), m_hook([this] { Pass(); }) {}

SimulatedAdmob::~SimulatedAdmob() {
    // No pass may start once the members begin to go. m_events is declared after the executor and
    // the timers, so it is destroyed before them, and handlers still queued there can post to a
    // live executor while its thread finishes.
    m_hook.Detach();
}

// For the main thread only: in an event handler WaitIdle would never return, because the handler's
// own job keeps the event thread busy.
void SimulatedAdmob::Attach() {
    if (!m_hook.EnsureAttached())
        return;
    // A new engine: what was queued or due belonged to the previous run.
    m_events.WaitIdle();
    // Cleared only after the wait, since handlers still running could post more. An ad on screen
    // loses its timer and ticker here and goes away without its `end` being called.
    m_executor.Clear();
    m_timers.Clear();
    m_tickers.clear();
}

void SimulatedAdmob::Pass() {
    m_events.WaitIdle();
    m_executor.RunPending();
    // Runs after the queue, so a load started there with a latency of 0 is settled in this same
    // pass.
    m_timers.RunDue(GameTime());
    // A tick must not call EveryFrame, which would change m_tickers while erase_if walks it.
    std::erase_if(m_tickers, [](const std::function<bool()>& tick) { return !tick(); });
    // The events are under way before the frame goes on, so they overlap the rest of it as a real
    // network's would, however fast the frames run.
    m_events.WaitTaken();
}

void SimulatedAdmob::After(double seconds, std::function<void()> work) {
    m_timers.At(GameTime() + seconds, std::move(work));
}

void SimulatedAdmob::Initialize(const std::string& appId) {
    Attach();
    Say("initialize " + appId);
}

admob::AdSize SimulatedAdmob::CurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) {
    // Adaptive banners are about a tenth of the width high, within the usual bounds.
    int fullWidth = width == admob::AdSize::FullWidth ? ui::Screen::Width() : width;
    // A width of 540 gives 54, 320 gives 32 raised to 50, and 1080 gives 108 cut to 90.
    int height = std::clamp(fullWidth / 10, 50, 90);
    return {fullWidth, height};
}

// The size and position have no effect here: the test view is given only its label.
std::shared_ptr<admob::BannerView> SimulatedAdmob::CreateBannerView(const std::string& adUnitId,
                                                                    admob::AdSize,
                                                                    admob::AdPosition) {
    Attach();
    return std::make_shared<SimBanner>(weak_from_this(), adUnitId);
}

std::shared_ptr<admob::InterstitialAd> SimulatedAdmob::CreateInterstitialAd(
    const std::string& adUnitId) {
    Attach();
    return std::make_shared<SimInterstitial>(weak_from_this(), adUnitId);
}

std::shared_ptr<admob::RewardedAd> SimulatedAdmob::CreateRewardedAd(const std::string& adUnitId) {
    Attach();
    return std::make_shared<SimRewarded>(weak_from_this(), adUnitId);
}

std::shared_ptr<admob::AdLoader> SimulatedAdmob::BuildAdLoader(const std::string& adUnitId,
                                                               admob::NativeAdType) {
    Attach();
    return std::make_shared<SimLoader>(weak_from_this(), adUnitId);
}

void SimulatedAdmob::ExecuteInUpdate(std::function<void()> action) {
    // Event handlers call this on the event thread, where Attach must not run; they can only add
    // to the queue.
    if (m_mainThread.IsCurrent())
        Attach();
    m_executor.Post(std::move(action));
}

}  // namespace simads

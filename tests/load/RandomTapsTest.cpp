// Thousands of taps on whatever the app's own scene lets a user tap, through the real hit test,
// while the ad networks' outcomes, the connection and the game's presence change at random. Then
// the app must be at rest: no install blocked, no popup taking input it should not, one probe per
// accepted install tap, and nothing left behind: objects, tasks, ad objects and heap back to their
// level.
//
// The run is fixed by its seed (printed; ADDON_LOAD_SEED=<n> replays another, ADDON_LOAD_TAPS=<n>
// shortens it while exploring). Web requests and the game's answers finish between frames, so
// threads do not change the sequence.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdsTestSupport.h"
#include "core/Core.h"
#include "core/InternetHelper.h"
#include "install/InstallTestSupport.h"
#include "platform/ads/AdmobSdk.h"
#include "platform/ads/TavirSdk.h"
#include "platform/engine/Application.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/JsonFieldBinder.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/localization/Localization.h"
#include "platform/script/Script.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Layout.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/TextMeshLabel.h"
#include "platform/ui/UiFrame.h"
#include "platform/ui/UiRuntime.h"
#include "platform/web/LoopbackServer.h"
#include "support/AppScene.h"
#include "support/AppScreen.h"
#include "support/Frames.h"

#if defined(__SANITIZE_THREAD__)
#define ADDON_LOAD_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ADDON_LOAD_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ADDON_LOAD_TSAN)
#define ADDON_LOAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDON_LOAD_SANITIZED 1
#endif
#endif

#ifdef ADDON_LOAD_SANITIZED
// Both runtimes have it; g++ ships no header declaring it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using adtest::FakeAdmob;
using adtest::FakeTavir;

// A seed whose run taps every button of the scene, the policy's Cancel included.
constexpr std::uint32_t kSeed = 32;
#ifdef ADDON_LOAD_TSAN
// A frame under the thread sanitizer costs some eight times a plain one; 2,000 taps keep both
// runs within the test's time limit. The plain and address-sanitized builds tap 5,000 times.
constexpr int kTaps = 2000;
#else
constexpr int kTaps = 5000;
#endif
constexpr double kStep = 0.05;
// The longest the app may offer nothing to tap while no ad covers it: the interstitial step waits
// at most 5 s per network on its first run, a slide takes 0.5 s.
constexpr double kStuckSeconds = 30;
// Long enough for every wait of the app (interstitial steps, delayed installs, slides, ad shows)
// started by the last tap to end.
constexpr double kDrainSeconds = 30;
constexpr const char* kStalled = "work on other threads outlived the wait for it";
// Heap growth allowed from the end of the first run to the end of the second, besides the
// desktop stand-ins' record of every install: the allocator's own bookkeeping. A leak of a few
// bytes a tap goes beyond it.
constexpr long kHeapSlackBytes = 16 * 1024;
// Resident memory, in the plain build only: sanitizers keep freed memory in quarantine.
constexpr long kRssKilobytes = 4 * 1024;

int EnvOr(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? static_cast<int>(std::strtoul(text, nullptr, 0)) : fallback;
}

long HeapBytesInUse() {
#ifdef ADDON_LOAD_SANITIZED
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
#endif
}

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Counts the lines the run's checks rest on, storing none, so the run itself does not grow.
class LineCounter final : public engine::LogSink {
public:
    void Write(engine::LogLevel level, std::string_view text) override {
        auto starts = [text](std::string_view prefix) { return text.rfind(prefix, 0) == 0; };
        if (starts("CheckConnection:\nReceived"))
            ++probesOnline;
        else if (starts("CheckConnection: "))
            ++probesOffline;
        else if (starts("MinecraftCallback onSuccess"))
            ++savedOk;
        else if (starts("MinecraftCallback onError"))
            ++savedFailed;
        else if (starts("Minecraft: imported "))
            ++opened;
        else if (starts("ON SUCCESS REV"))
            ++rewardSuccess;
        else if (starts("ON FAIL REV"))
            ++rewardFail;
        if (level == engine::LogLevel::Error)
            ++errors;
        Note(text);
    }
    // Keeps a line among the last ones, log lines and the taps between them.
    void Note(std::string_view text) {
        std::lock_guard lock(m_mutex);
        m_recent.emplace_back(text.substr(0, 80));
        if (m_recent.size() > 40)
            m_recent.pop_front();
    }
    // The last lines, for a report.
    std::string Recent() const {
        std::lock_guard lock(m_mutex);
        std::string out;
        for (const auto& line : m_recent)
            out += "    | " + line + "\n";
        return out;
    }
    int Probes() const { return probesOnline + probesOffline; }

    std::atomic<int> probesOnline{0}, probesOffline{0}, savedOk{0}, savedFailed{0}, opened{0},
        rewardSuccess{0}, rewardFail{0}, errors{0};

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_recent;
};

// What the ad networks do with the next loads and shows.
struct AdOutcome {
    bool primaryFill = true;
    bool secondaryFill = true;
    bool primaryWatched = true;  // a rewarded ad seen to its reward, else closed early
    tavir::ShowResult secondaryResult = tavir::ShowResult::Finished;
    double latency = 0.5;
    double showTime = 0.5;
};

struct AdFigures {
    int interstitialShows = 0, rewardedWatched = 0, rewardedClosedEarly = 0;
    int secondaryFinished = 0, secondarySkipped = 0, secondaryFailed = 0;
    int primaryFills = 0, primaryNoFills = 0, secondaryFills = 0, secondaryNoFills = 0;
    int nativeFills = 0, bannerAnswers = 0;
    int showsOfUnloadedAds = 0;
    int droppedUndestroyed = 0;  // banners and interstitials the app let go without Destroy
};

// Plays both ad networks over the test's fakes: each load settles after the outcome's latency,
// each show stays on screen for its show time and ends as the outcome says. The primary raises
// its events on a thread of its own, as the fake does; the secondary answers on the main thread.
class AdNetworks {
public:
    AdNetworks(engine::Engine& engine, FakeAdmob& admob, FakeTavir& tavir)
        : m_engine(engine), m_admob(admob), m_tavir(tavir) {
        m_hook = engine.AddFrameHook(engine::FramePhase::Input, [this] { Pass(); });
    }
    ~AdNetworks() { m_engine.RemoveFrameHook(m_hook); }
    AdNetworks(const AdNetworks&) = delete;
    AdNetworks& operator=(const AdNetworks&) = delete;

    // Full-screen ads covering the app now, counting those asked for since the last pass; nobody
    // taps the app under one. A secondary show that fails covers nothing.
    int OnScreen() const {
        int asked = outcome.secondaryResult == tavir::ShowResult::Failed
                        ? 0
                        : static_cast<int>(m_tavir.shows.size());
        for (const auto& ad : m_admob.interstitials)
            asked += ad->shows;
        for (const auto& ad : m_admob.rewardedAds)
            asked += ad->shows;
        return m_onScreen + asked;
    }
    // Ad objects the app still holds, by kind: banner, interstitial, rewarded, native loader.
    std::vector<size_t> Held() const {
        return {m_admob.banners.size(), m_admob.interstitials.size(), m_admob.rewardedAds.size(),
                m_admob.loaders.size()};
    }

    AdOutcome outcome;
    AdFigures figures;

private:
    void At(double delay, std::function<void()> work) {
        m_timers.push_back({m_engine.Time() + delay, std::move(work)});
    }

    void Pass() {
        SettlePrimary();
        SettleSecondary();
        // Due work may schedule more; it runs in a later pass.
        std::vector<Timer> due;
        const double now = m_engine.Time() + 1e-9;
        for (auto it = m_timers.begin(); it != m_timers.end();) {
            if (it->at <= now) {
                due.push_back(std::move(*it));
                it = m_timers.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& timer : due)
            timer.work();
        Prune();
    }

    void SettlePrimary() {
        const AdOutcome o = outcome;
        for (auto& banner : m_admob.banners) {
            for (; banner->loads > 0; --banner->loads) {
                At(o.latency, [this, banner, fill = o.primaryFill] {
                    if (banner->destroyed)
                        return;
                    ++figures.bannerAnswers;
                    m_admob.Raise([banner, fill] {
                        if (fill)
                            banner->OnAdLoaded.Invoke();
                        else
                            banner->OnAdFailedToLoad.Invoke({"No fill"});
                    });
                });
            }
        }
        for (auto& ad : m_admob.interstitials) {
            for (; ad->loads > 0; --ad->loads) {
                At(o.latency, [this, ad, fill = o.primaryFill] {
                    if (ad->destroyed)
                        return;
                    ++(fill ? figures.primaryFills : figures.primaryNoFills);
                    ad->loaded = fill;
                });
            }
            for (; ad->shows > 0; --ad->shows) {
                if (!ad->loaded || ad->destroyed) {
                    ++figures.showsOfUnloadedAds;
                    continue;
                }
                ad->loaded = false;
                ++m_onScreen;
                ++figures.interstitialShows;
                At(o.showTime, [this, ad] {
                    --m_onScreen;
                    m_admob.Raise([ad] { ad->OnAdClosed.Invoke(); });
                });
            }
        }
        for (auto& ad : m_admob.rewardedAds) {
            for (; ad->loads > 0; --ad->loads) {
                At(o.latency, [this, ad, fill = o.primaryFill] {
                    ++(fill ? figures.primaryFills : figures.primaryNoFills);
                    if (fill)
                        ad->loaded = true;
                    else
                        m_admob.Raise([ad] { ad->OnAdFailedToLoad.Invoke({"No fill"}); });
                });
            }
            for (; ad->shows > 0; --ad->shows) {
                if (!ad->loaded) {
                    ++figures.showsOfUnloadedAds;
                    continue;
                }
                ad->loaded = false;
                ++m_onScreen;
                ++(o.primaryWatched ? figures.rewardedWatched : figures.rewardedClosedEarly);
                At(o.showTime, [this, ad, watched = o.primaryWatched] {
                    --m_onScreen;
                    m_admob.Raise([ad, watched] {
                        if (watched)
                            ad->OnUserEarnedReward.Invoke({"coins", 1});
                        ad->OnAdClosed.Invoke();
                    });
                });
            }
        }
        for (auto& loader : m_admob.loaders) {
            for (; loader->loads > 0; --loader->loads) {
                At(o.latency, [this, loader, fill = o.primaryFill] {
                    if (!fill) {
                        m_admob.Raise([loader] { loader->OnAdFailedToLoad.Invoke({"No fill"}); });
                        return;
                    }
                    ++figures.nativeFills;
                    auto ad = std::make_shared<adtest::FakeNativeAd>();
                    ad->headline = "Headline";
                    ad->body = "Body";
                    ad->store = "Store";
                    ad->rating = 4.5;
                    ad->callToAction = "Install";
                    m_admob.Raise([loader, ad] { loader->OnUnifiedNativeAdLoaded.Invoke(ad); });
                });
            }
        }
    }

    void LoadPlacement(const std::string& placement, double delay) {
        At(delay, [this, placement] {
            if (!outcome.secondaryFill) {
                ++figures.secondaryNoFills;
                LoadPlacement(placement, outcome.latency + 2);  // tries again, as the SDK does
                return;
            }
            ++figures.secondaryFills;
            m_tavir.ready[placement] = true;
            m_tavir.NotifyReady(placement);
        });
    }

    void SettleSecondary() {
        const AdOutcome o = outcome;
        if (!m_tavir.inits.empty()) {
            m_tavir.inits.clear();
            At(o.latency, [this] {
                m_tavir.initialized = true;
                LoadPlacement("Interstitial_Android", outcome.latency);
                LoadPlacement("Rewarded_Android", outcome.latency);
            });
        }
        for (const std::string& placement : m_tavir.shows) {
            m_tavir.ready[placement] = false;
            const tavir::ShowResult result = o.secondaryResult;
            const bool failed = result == tavir::ShowResult::Failed;
            ++(result == tavir::ShowResult::Finished ? figures.secondaryFinished
               : failed                              ? figures.secondaryFailed
                                                     : figures.secondarySkipped);
            m_onScreen += failed ? 0 : 1;
            // A failed show reports a moment later, with the app still in view.
            At(failed ? o.latency / 4 : o.showTime, [this, placement, result, failed] {
                m_onScreen -= failed ? 0 : 1;
                m_tavir.Finish(placement, result);
                LoadPlacement(placement, outcome.latency);
            });
        }
        m_tavir.shows.clear();
        if (!m_tavir.bannerLoads.empty()) {
            m_tavir.bannerLoads.clear();
            At(o.latency, [options = std::move(m_tavir.pendingBannerLoad), fill = o.secondaryFill] {
                if (fill && options.loadCallback)
                    options.loadCallback();
                else if (!fill && options.errorCallback)
                    options.errorCallback("No fill");
            });
            m_tavir.pendingBannerLoad = {};
        }
        m_tavir.bannerShows.clear();
        m_tavir.bannerPositions.clear();
    }

    // Forgets the ads only the fake still holds, so a long run keeps a bounded record.
    void Prune() {
        auto dropped = [this](auto& list, bool mustBeDestroyed) {
            std::erase_if(list, [this, mustBeDestroyed](const auto& ad) {
                if (ad.use_count() != 1)
                    return false;
                if constexpr (requires { ad->destroyed; }) {
                    if (mustBeDestroyed && !ad->destroyed)
                        ++figures.droppedUndestroyed;
                }
                return true;
            });
        };
        dropped(m_admob.banners, true);
        dropped(m_admob.interstitials, true);
        dropped(m_admob.rewardedAds, false);
        dropped(m_admob.loaders, false);
        m_admob.initialized.clear();
        m_admob.bannerWidths.clear();
    }

    struct Timer {
        double at;
        std::function<void()> work;
    };

    engine::Engine& m_engine;
    FakeAdmob& m_admob;
    FakeTavir& m_tavir;
    std::deque<Timer> m_timers;
    int m_onScreen = 0;
    int m_hook = 0;
};

// The probe's host: a loopback server that answers, or a port where nothing listens.
class ProbeServer {
public:
    ProbeServer()
        : m_server([this](webtest::Exchange& e) {
              if (e.Target() == "/") {
                  ++probes;
                  e.Reply(200, "ok");
              } else if (e.Target() == "/admob-keys.json") {
                  ++keyDocuments;
                  e.Reply(200, R"({"Version": "load-1", "AppId": "load-app"})");
              } else {
                  e.Reply(404, "");
              }
          }) {}
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_server.Port()); }
    std::string Url(std::string_view target) const { return m_server.Url(target); }

    std::atomic<int> probes{0};
    std::atomic<int> keyDocuments{0};

private:
    webtest::LoopbackServer m_server;
};

// Held closed for the whole process, so offline probes are refused whatever else runs here.
const std::string& ClosedHost() {
    static const webtest::ClosedPort port;
    static const std::string host = port.Host();
    return host;
}

struct RunFigures {
    std::map<std::string, int> tapsByButton;
    int taps = 0;
    int acceptedInstalls = 0, acceptedManual = 0;
    int blockedInstallTaps = 0, gameMissingTaps = 0;
    int quits = 0, doubleTaps = 0;
    // Second taps of a frame that landed on what the first one revealed.
    int droppedTaps = 0;
    // Moments between taps when nothing was under way, and the rest checks held.
    int quietChecks = 0;
    int probesOnline = 0, probesOffline = 0, serverProbes = 0;
    int savedOk = 0, savedFailed = 0, opened = 0, rewardSuccess = 0, rewardFail = 0, errors = 0;
    int connectionSwitches = 0, outcomeChanges = 0, gameSwitches = 0;
    std::uint64_t frames = 0;
    double wallSeconds = 0;
    std::uint64_t digest = 1469598103934665603ull;  // of the buttons tapped, in order
};

class LoadRun {
public:
    LoadRun() {
        ui::Screen::Set(1080, 1920, 400);
        static_cast<engine::FixedStepClock&>(app.engine.GetClock()).SetStep(kStep);
        admob::SetSdk(admobSdk);
        tavir::SetSdk(tavirSdk);
        admobSdk->eventsOnOwnThread = true;
        m_sinkToken = engine::Log::AddSink(lines);
        engine::Application::SetPlatform(engine::PlatformKind::Desktop);
        engine::Application::SetUrlOpener(nullptr);
        engine::Application::ClearOpenedUrls();
        engine::Application::ResetQuit();
    }
    ~LoadRun() {
        networks.reset();
        frontend.reset();
        app.Scene().Clear();
        admob::SetSdk(nullptr);
        tavir::SetSdk(nullptr);
        engine::Log::RemoveSink(m_sinkToken);
        engine::Application::ResetQuit();
        engine::Application::ClearOpenedUrls();
        localization::Localization::Clear();
        ui::Screen::Set(m_width, m_height, m_dpi);
        ui::Screen::ResetSafeArea();
    }

    // Starts the app on its own scene, online, and lets the start-up settle.
    bool Start(std::string& error) {
        server.emplace();
        ui::FrontendOptions options = testsupport::AppScreenOptions();
        options.prefs = &engine::Application::Prefs();
        frontend = ui::Frontend::Create(app.engine, options, error);
        if (!frontend)
            return false;
        app.Scene().SetOverrides(
            {{"", "AdmobKeysLoader", "configUrl", server->Url("/admob-keys.json")},
             {"", "InternetHelper", "probeHost", server->Host()}});
        auto loaded = app.Scene().LoadFromFile(ADDON_BUNDLED_ASSETS "/scene.json");
        if (!loaded.ok) {
            error = loaded.error;
            return false;
        }
        networks.emplace(app.engine, *admobSdk, *tavirSdk);
        core = Core::Instance();
        for (engine::Component* c : app.Scene().AllComponents()) {
            if (auto* button = dynamic_cast<ui::Button*>(c))
                buttons.emplace_back(button);
        }
        for (const char* field : testsupport::kScreenGroups) {
            engine::GameObject* group = engine::ResolveScriptPath(
                app.Scene(), std::string("@WindowsManager.") + field, error);
            if (!group)
                return false;
            groups[field] = group;
        }
        installButton = Resolve("@StartMenu.installBtn", error);
        manualButton = Resolve("@StartMenu.installBtnManual", error);
        cancelButton = Resolve("@PrivacyPolicyScreen.cancelBtn", error);
        if (!core || !installButton || !manualButton || !cancelButton)
            return false;
        if (!RunFor(3)) {
            error = kStalled;
            return false;
        }
        if (!InternetHelper::Instance()) {
            error = "no probe helper after the start";
            return false;
        }
        return true;
    }

    engine::GameObject* Resolve(const std::string& path, std::string& error) {
        return engine::ResolveScriptPath(app.Scene(), path, error);
    }

    // False once work on other threads outlived the wait: the frame did not run.
    [[nodiscard]] bool Frame() { return testsupport::RunSettledFrame(app.engine); }
    [[nodiscard]] bool RunFrames(int count) {
        return testsupport::RunSettledFrames(app.engine, count);
    }
    [[nodiscard]] bool RunFor(double seconds) {
        return RunFrames(static_cast<int>(seconds / kStep + 0.5));
    }

    void SetProbeHost(const std::string& host) {
        // The binder keeps a pointer to its source.
        const nlohmann::json fields = {{"probeHost", host}};
        engine::JsonFieldBinder binder(fields, &app.Scene(), "probe host");
        InternetHelper::Instance()->Reflect(binder);
    }

    size_t ObjectCount() {
        size_t count = 0;
        std::function<void(const engine::GameObject&)> walk = [&](const engine::GameObject& o) {
            ++count;
            for (const auto& child : o.Children())
                walk(*child);
        };
        for (const auto& root : app.Scene().Roots())
            walk(*root);
        return count;
    }
    size_t TaskCount() { return app.Scene().Tasks().Count(); }
    // The heap the desktop stand-ins' records of every install take, as libstdc++ allocates them:
    // vectors grown by doubling, strings past 15 characters on the heap; 16 bytes of allocator
    // overhead each.
    long InstallRecordBytes() const {
        const auto calls = app.bridge->ApplyModCalls();
        const auto opened = app.bridge->OpenContentCalls();
        auto text = [](const std::string& s) {
            return s.size() > 15 ? static_cast<long>(s.size()) + 1 + 16 : 0L;
        };
        auto grown = [](size_t count, size_t element) {
            size_t capacity = count ? 1 : 0;
            while (capacity < count)
                capacity *= 2;
            return capacity ? static_cast<long>(capacity * element) + 16 : 0L;
        };
        long bytes = grown(calls.size(), sizeof(desktop::ApplyModCall)) +
                     grown(opened.size(), sizeof(std::string));
        for (const auto& call : calls)
            bytes += text(call.path) + text(call.saveFileName) + text(call.authority);
        for (const auto& path : opened)
            bytes += text(path);
        return bytes;
    }

    // Whether the loading caption steps while `seconds` pass.
    bool CaptionAnimates(double seconds = 1.2) {
        auto* label = groups["loadingScreen"]->GetComponentInChildren<ui::TextMeshLabel>();
        const std::string before = label->GetText();
        EXPECT_TRUE(RunFor(seconds)) << kStalled;
        return label->GetText() != before;
    }
    size_t ComponentCount() { return app.Scene().AllComponents().size(); }

    // The screen group of the twelve that holds `object`, the nearest one up.
    std::string GroupOf(const engine::GameObject& object) const {
        for (const engine::GameObject* o = &object; o; o = o->Parent()) {
            for (const auto& [name, group] : groups) {
                if (group == o)
                    return name;
            }
        }
        return "";
    }

    struct Reachable {
        engine::GameObject* object;
        ui::Vec2 point;
    };
    // The buttons a user can tap now: active, interactable, not fully transparent, centred on
    // the screen, and the hit test at their centre reaches them.
    std::vector<Reachable> ReachableButtons() {
        std::vector<Reachable> found;
        ui::EventSystem& events = frontend->Ui().Events();
        for (auto& handle : buttons) {
            ui::Button* button = handle.Get();
            if (!button || !button->IsActiveAndEnabled() || !button->IsInteractable())
                continue;
            engine::GameObject& object = button->GetGameObject();
            // Only spares hit tests: a group that lets input through hides its whole subtree.
            if (!AllGroupsTakeInput(object) || ui::UiFrameBuilder::EffectiveAlpha(object) <= 0)
                continue;
            ui::Vec2 point;
            if (!ui::Layout::ScreenCenter(object, point) || point.x < 0 || point.y < 0 ||
                point.x >= ui::Screen::Width() || point.y >= ui::Screen::Height())
                continue;
            auto hit = events.Raycast(point);
            if (hit && ClickTarget(hit->object) == &object)
                found.push_back({&object, point});
        }
        return found;
    }

    static bool AllGroupsTakeInput(const engine::GameObject& object) {
        for (const engine::GameObject* o = &object; o; o = o->Parent()) {
            for (auto* group : o->GetComponents<ui::ScreenGroup>()) {
                if (!group->BlocksInput())
                    return false;
            }
        }
        return true;
    }

    static engine::GameObject* ClickTarget(engine::GameObject* from) {
        for (engine::GameObject* o = from; o; o = o->Parent()) {
            for (auto& c : o->Components()) {
                if (dynamic_cast<ui::PointerClickHandler*>(c.get()) && c->IsActiveAndEnabled())
                    return o;
            }
        }
        return nullptr;
    }

    // The screen whose buttons can be tapped now.
    std::string ScreenUp() {
        auto reachable = ReachableButtons();
        return reachable.empty() ? "(none)" : GroupOf(*reachable.front().object);
    }

    std::string Describe() {
        std::ostringstream out;
        out << "t=" << app.engine.Time() << " InstallBlocked=" << core->InstallBlocked
            << " adsOnScreen=" << networks->OnScreen() << " tasks=" << TaskCount() << "\n";
        for (const auto& [name, object] : groups) {
            auto* group = object->GetComponent<ui::ScreenGroup>();
            ui::Vec2 centre;
            ui::Layout::ScreenCenter(*object, centre);
            out << "  " << name << ": alpha " << group->Alpha()
                << (group->BlocksInput() ? " input" : "") << " centre (" << centre.x << ", "
                << centre.y << ")";
            if (auto* canvas = object->GetComponent<ui::Canvas>())
                out << " order " << canvas->SortingOrder();
            out << "\n";
        }
        out << "  reachable:";
        for (auto& r : ReachableButtons())
            out << " " << r.object->Path();
        out << "\n  last taps:";
        for (auto& tap : lastTaps)
            out << " " << tap;
        out << "\n  last lines:\n" << lines->Recent();
        return out.str();
    }

    // Nothing under way: no slide or fade, no wait of the app, no ad, request or queued work.
    // The rest checks must then hold in the middle of a run as at its end.
    bool Quiet() {
        if (core->InstallBlocked || networks->OnScreen() > 0 ||
            engine::ExternalWork::Pending() > 0 || TaskCount() != restTasks ||
            !engine::MainThreadQueue::IsEmpty() || admobSdk->HasQueuedActions())
            return false;
        for (engine::Component* c : app.Scene().AllComponents()) {
            auto* tween = dynamic_cast<tween::Tween*>(c);
            if (tween && tween->IsEnabled() && !tween->IsFinished() && !tween->IsRemoved())
                return false;
        }
        return true;
    }

    // What must hold once nothing is pending: the install flow idle, both overlays down, no
    // group taking input without being fully in view, and every tappable button on one screen.
    std::vector<std::string> RestProblems() {
        std::vector<std::string> problems;
        if (core->InstallBlocked)
            problems.push_back("InstallBlocked is still set");
        for (const char* overlay : {"loadingScreen", "savingScreen"}) {
            engine::GameObject* object = groups[overlay];
            auto* group = object->GetComponent<ui::ScreenGroup>();
            auto* canvas = object->GetComponent<ui::Canvas>();
            if (group->Alpha() != 0 || group->BlocksInput() || !canvas ||
                canvas->SortingOrder() != -1)
                problems.push_back(std::string(overlay) + " is not hidden at order -1");
        }
        for (const auto& [name, object] : groups) {
            auto* group = object->GetComponent<ui::ScreenGroup>();
            if (!group->BlocksInput())
                continue;
            if (ui::UiFrameBuilder::EffectiveAlpha(*object) < 1 || !testsupport::InView(*object))
                problems.push_back(name + " takes input without being fully in view");
        }
        std::set<std::string> screens;
        auto reachable = ReachableButtons();
        for (auto& r : reachable)
            screens.insert(GroupOf(*r.object));
        if (reachable.empty())
            problems.push_back("nothing can be tapped");
        if (screens.size() > 1) {
            std::string names;
            for (auto& s : screens)
                names += " " + (s.empty() ? std::string("(none)") : s);
            problems.push_back("buttons of several screens can be tapped:" + names);
        }
        // What takes input is what the user sees on top: no screen in full view over it.
        if (screens.size() == 1 && !screens.begin()->empty()) {
            const std::string& up = *screens.begin();
            for (const auto& [name, object] : groups) {
                if (name != up && testsupport::SeenOver(app.Scene(), *object, *groups[up]))
                    problems.push_back(name + " is seen over " + up + ", which takes input");
            }
        }
        if (engine::Application::IsQuitRequested())
            problems.push_back("a quit is pending");
        if (!engine::MainThreadQueue::IsEmpty() || admobSdk->HasQueuedActions())
            problems.push_back("main-thread work is still queued");
        return problems;
    }

    void Violation(const std::string& what) {
        if (violations.size() < 20)
            violations.push_back(what + "\n" + Describe());
    }

    // A tap through the hit test at `point`, checked against what the tapped button must do.
    void TapAt(ui::Vec2 point, RunFigures& f, bool second = false) {
        auto hit = frontend->Ui().Events().Raycast(point);
        engine::GameObject* target = hit ? ClickTarget(hit->object) : nullptr;
        const std::string path = target ? target->Path() : "(nothing)";
        const bool wasBlocked = core->InstallBlocked;
        const bool isInstall = target == installButton;
        const bool isManual = target == manualButton;
        if ((isInstall || isManual) && !wasBlocked && (isManual || gamePresent)) {
            // Every earlier accepted tap has had its probe answered, once.
            if (lines->Probes() != probesAtStart + accepted)
                Violation("before accepted install tap " + std::to_string(accepted + 1) + ": " +
                          std::to_string(lines->Probes() - probesAtStart) + " probes for " +
                          std::to_string(accepted) + " accepted taps");
        }

        lines->Note("[tap " + path + "]");
        const bool taken = frontend->Ui().Events().Tap(point);
        ++f.taps;
        ++f.tapsByButton[path];
        for (char c : path)
            f.digest = (f.digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        lastTaps.push_back(path.substr(path.rfind('/') + 1));
        if (lastTaps.size() > 12)
            lastTaps.pop_front();
        if (!taken) {
            // Only a second tap of a frame may be dropped, and then nothing happens.
            ++f.droppedTaps;
            lines->Note("[dropped]");
            if (!second)
                Violation("the first tap of a frame was dropped");
            if (core->InstallBlocked != wasBlocked || engine::Application::IsQuitRequested())
                Violation("a dropped tap on " + path + " had an effect");
            return;
        }

        if (isInstall || isManual) {
            if (wasBlocked) {
                ++f.blockedInstallTaps;
                if (!core->InstallBlocked)
                    Violation("a tap while blocked cleared InstallBlocked");
            } else if (isInstall && !gamePresent) {
                ++f.gameMissingTaps;
                if (core->InstallBlocked)
                    Violation("Install without the game set InstallBlocked");
            } else {
                ++accepted;
                ++(isInstall ? f.acceptedInstalls : f.acceptedManual);
                if (!core->InstallBlocked)
                    Violation("an accepted install tap did not set InstallBlocked");
            }
        }
        const bool quit = engine::Application::IsQuitRequested();
        if (quit != (target && target == cancelButton))
            Violation(quit ? "a quit was asked by " + path : "Cancel did not ask to quit");
        if (quit) {
            // The platform would end the app; Cancel changes nothing else, so going on is the
            // same as a platform that ignored the request.
            ++f.quits;
            engine::Application::ResetQuit();
        }
    }

    // One run of the tap script from `seed`. False when it had to stop early.
    bool Run(std::uint32_t seed, int taps, RunFigures& f) {
        std::mt19937 random(seed);
        auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
        auto between = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        auto seconds = [&random](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        const auto wallStart = std::chrono::steady_clock::now();
        const std::uint64_t frameStart = app.engine.FrameCount();
        const int online0 = lines->probesOnline, offline0 = lines->probesOffline;
        const int saved0 = lines->savedOk, failed0 = lines->savedFailed, opened0 = lines->opened;
        const int success0 = lines->rewardSuccess, fail0 = lines->rewardFail;
        const int errors0 = lines->errors;
        const int serverProbes0 = server->probes;

        bool online = true;
        gamePresent = true;
        SetProbeHost(server->Host());
        app.bridge->SetNoMinecraft(false);
        networks->outcome = AdOutcome{};
        networks->figures = AdFigures{};
        accepted = 0;
        probesAtStart = lines->Probes();
        bool completed = true;

        while (f.taps < taps) {
            if (chance(0.25)) {
                online = !online;
                SetProbeHost(online ? server->Host() : ClosedHost());
                ++f.connectionSwitches;
            }
            if (chance(0.3)) {
                AdOutcome& o = networks->outcome;
                // Rare: a primary ad that found no fill is never loaded again.
                o.primaryFill = chance(0.9);
                o.secondaryFill = chance(0.6);
                o.primaryWatched = chance(0.7);
                const int result = between(0, 9);
                o.secondaryResult = result < 6   ? tavir::ShowResult::Finished
                                    : result < 9 ? tavir::ShowResult::Skipped
                                                 : tavir::ShowResult::Failed;
                o.latency = seconds(0.1, 1.5);
                o.showTime = seconds(0.3, 1.5);
                ++f.outcomeChanges;
            }
            // The game goes missing now and then, and mostly comes back soon.
            if (chance(gamePresent ? 0.03 : 0.15)) {
                gamePresent = !gamePresent;
                app.bridge->SetNoMinecraft(!gamePresent);
                ++f.gameSwitches;
            }
            const int kind = between(0, 99);
            if (!RunFrames(kind < 55   ? between(1, 4)
                           : kind < 85 ? between(5, 30)
                                       : between(31, 80))) {
                Violation(kStalled);
                completed = false;
                break;
            }

            // Waits for something to tap; an ad on screen covers the app.
            std::vector<Reachable> reachable;
            double idle = 0, covered = 0;
            for (;;) {
                if (networks->OnScreen() > 0) {
                    covered += kStep;
                } else {
                    reachable = ReachableButtons();
                    if (!reachable.empty())
                        break;
                    idle += kStep;
                }
                if (idle > kStuckSeconds || covered > kStuckSeconds) {
                    Violation(idle > kStuckSeconds ? "nothing to tap for 30 s"
                                                   : "an ad stayed on screen for 30 s");
                    completed = false;
                    break;
                }
                if (!Frame()) {
                    Violation(kStalled);
                    completed = false;
                    break;
                }
            }
            if (!completed)
                break;

            if (Quiet()) {
                ++f.quietChecks;
                for (const std::string& problem : RestProblems())
                    Violation("quiet before tap " + std::to_string(f.taps + 1) + ": " + problem);
            }
            const Reachable& target =
                reachable[static_cast<size_t>(between(0, static_cast<int>(reachable.size()) - 1))];
            TapAt(target.point, f);
            // A quick second tap lands before the next frame: a probe is then still outstanding,
            // a close is asked twice; a tap on what the first one revealed is dropped.
            if (chance(0.1) && f.taps < taps) {
                ++f.doubleTaps;
                TapAt(target.point, f, /*second=*/true);
            }
        }

        bool settled = RunFor(kDrainSeconds);
        for (int i = 0; settled && i < 200 && networks->OnScreen() > 0; ++i)
            settled = Frame();
        if (!settled) {
            Violation(kStalled);
            completed = false;
        }

        if (lines->Probes() != probesAtStart + accepted)
            Violation(std::to_string(lines->Probes() - probesAtStart) + " probes for " +
                      std::to_string(accepted) + " accepted install taps");
        f.probesOnline = lines->probesOnline - online0;
        f.probesOffline = lines->probesOffline - offline0;
        f.serverProbes = server->probes - serverProbes0;
        if (f.serverProbes != f.probesOnline)
            Violation(std::to_string(f.serverProbes) + " probe requests reached the server for " +
                      std::to_string(f.probesOnline) + " online answers");
        f.savedOk = lines->savedOk - saved0;
        f.savedFailed = lines->savedFailed - failed0;
        f.opened = lines->opened - opened0;
        f.rewardSuccess = lines->rewardSuccess - success0;
        f.rewardFail = lines->rewardFail - fail0;
        f.errors = lines->errors - errors0;
        if (networks->figures.droppedUndestroyed > 0)
            Violation(std::to_string(networks->figures.droppedUndestroyed) +
                      " banners or interstitials were dropped without being destroyed");
        f.frames = app.engine.FrameCount() - frameStart;
        f.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        return completed;
    }

    installtest::InstallFixture app;
    std::shared_ptr<FakeAdmob> admobSdk = std::make_shared<FakeAdmob>();
    std::shared_ptr<FakeTavir> tavirSdk = std::make_shared<FakeTavir>();
    std::shared_ptr<LineCounter> lines = std::make_shared<LineCounter>();
    std::optional<ProbeServer> server;
    std::unique_ptr<ui::Frontend> frontend;
    std::optional<AdNetworks> networks;
    Core* core = nullptr;
    std::vector<engine::Handle<ui::Button>> buttons;
    std::map<std::string, engine::GameObject*> groups;
    engine::GameObject* installButton = nullptr;
    engine::GameObject* manualButton = nullptr;
    engine::GameObject* cancelButton = nullptr;
    std::deque<std::string> lastTaps;
    std::vector<std::string> violations;
    // The run's state between taps.
    bool gamePresent = true;
    int accepted = 0;
    // The frame tasks of the app at rest.
    size_t restTasks = 0;
    int probesAtStart = 0;

private:
    int m_sinkToken = 0;
    int m_width = ui::Screen::Width(), m_height = ui::Screen::Height();
    float m_dpi = ui::Screen::Dpi();
};

void Print(const char* name, const RunFigures& f, const AdFigures& a) {
    std::printf("[load] %s: %d taps in %llu frames (%.1f s of game time), %.1f s wall\n", name,
                f.taps, static_cast<unsigned long long>(f.frames), f.frames * kStep, f.wallSeconds);
    for (const auto& [path, count] : f.tapsByButton)
        std::printf("[load]   %5d  %s\n", count, path.c_str());
    std::printf(
        "[load]   installs accepted %d (Install) + %d (manually); ignored while blocked %d; "
        "game missing %d; quits %d; double taps %d (%d dropped); quiet checks %d\n",
        f.acceptedInstalls, f.acceptedManual, f.blockedInstallTaps, f.gameMissingTaps, f.quits,
        f.doubleTaps, f.droppedTaps, f.quietChecks);
    std::printf("[load]   probes %d online (%d server requests) + %d offline\n", f.probesOnline,
                f.serverProbes, f.probesOffline);
    std::printf(
        "[load]   results: saved %d, not saved %d, opened %d; reward paths %d, fallbacks %d; "
        "error lines %d\n",
        f.savedOk, f.savedFailed, f.opened, f.rewardSuccess, f.rewardFail, f.errors);
    std::printf("[load]   switches: connection %d, ad outcome %d, game %d; digest %016llx\n",
                f.connectionSwitches, f.outcomeChanges, f.gameSwitches,
                static_cast<unsigned long long>(f.digest));
    std::printf(
        "[load]   ads: interstitials %d, rewarded watched %d / closed early %d, "
        "secondary finished %d / skipped %d / failed %d; primary loads %d filled / %d not, "
        "secondary %d / %d, native %d, banner answers %d, shows of unloaded ads %d\n",
        a.interstitialShows, a.rewardedWatched, a.rewardedClosedEarly, a.secondaryFinished,
        a.secondarySkipped, a.secondaryFailed, a.primaryFills, a.primaryNoFills, a.secondaryFills,
        a.secondaryNoFills, a.nativeFills, a.bannerAnswers, a.showsOfUnloadedAds);
}

TEST(LoadRandomTaps, TheAppIsAtRestAndBackToItsLevelAfterThousandsOfRandomTaps) {
    const std::uint32_t seed = static_cast<std::uint32_t>(EnvOr("ADDON_LOAD_SEED", kSeed));
    const int taps = EnvOr("ADDON_LOAD_TAPS", kTaps);
    std::printf("[load] seed %u, %d taps per run, step %.2f s\n", seed, taps, kStep);

    LoadRun run;
    std::string error;
    ASSERT_TRUE(run.Start(error)) << error;
    ASSERT_EQ(run.server->keyDocuments, 1);

    const size_t objects0 = run.ObjectCount();
    // The loading caption animates from the start until the loading popup is first hidden; the
    // level at rest is without it.
    const bool captionAtStart = run.CaptionAnimates();
    const size_t tasks0 = run.TaskCount() - (captionAtStart ? 1 : 0);
    run.restTasks = tasks0;

    struct After {
        size_t objects, tasks, components;
        std::vector<size_t> held;
        long recordBytes, heap, rss;
    };
    std::vector<After> after;
    for (int pass = 0; pass < 2; ++pass) {
        RunFigures figures;
        const bool completed = run.Run(seed, taps, figures);
        Print(pass == 0 ? "first run" : "second run", figures, run.networks->figures);
        if (!completed) {
            for (const std::string& violation : run.violations)
                ADD_FAILURE() << violation;
            FAIL() << "run " << pass + 1 << " stopped early";
        }
        for (const std::string& problem : run.RestProblems())
            run.Violation("at rest after run " + std::to_string(pass + 1) + ": " + problem);
        if (run.CaptionAnimates())
            run.Violation("the loading caption still animates at rest");
        after.push_back({run.ObjectCount(), run.TaskCount(), run.ComponentCount(),
                         run.networks->Held(), run.InstallRecordBytes(), 0, 0});
        // A new server for the next run: the old one's connection threads are joined first.
        run.server.emplace();
        after.back().heap = HeapBytesInUse();
        after.back().rss = ResidentKilobytes();
        std::printf(
            "[load]   at rest on %s: %zu objects (%zu before), %zu tasks (%zu before), "
            "%zu components, ad objects held %zu/%zu/%zu/%zu, heap %ld bytes, RSS %ld kB\n",
            run.ScreenUp().c_str(), after.back().objects, objects0, after.back().tasks, tasks0,
            after.back().components, after.back().held[0], after.back().held[1],
            after.back().held[2], after.back().held[3], after.back().heap, after.back().rss);
    }
    for (const std::string& violation : run.violations)
        ADD_FAILURE() << violation;

    for (const After& a : after) {
        EXPECT_EQ(a.objects, objects0);
        EXPECT_EQ(a.tasks, tasks0);
        // One of each at most: every ad the app let go was released.
        const char* kinds[] = {"banners", "interstitials", "rewarded ads", "native loaders"};
        for (size_t kind = 0; kind < a.held.size(); ++kind)
            EXPECT_LE(a.held[kind], 1u) << kinds[kind] << " held";
    }
    EXPECT_EQ(after[1].components, after[0].components);
    const long records = after[1].recordBytes - after[0].recordBytes;
    const long growth = after[1].heap - after[0].heap;
    std::printf(
        "[load] heap growth from run 1 to run 2: %ld bytes, %ld of them the stand-ins' "
        "install records\n",
        growth, records);
    EXPECT_LE(growth - records, kHeapSlackBytes)
        << "heap in use grew from the end of the first run to the end of the second";
#ifndef ADDON_LOAD_SANITIZED
    EXPECT_LE(after[1].rss - after[0].rss, kRssKilobytes);
#endif
}

}  // namespace

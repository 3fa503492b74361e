/*
 * Runs the ad managers in a small scene on a fixed-step engine, with fake SDKs in place of the
 * networks and a record of the log. The fixture sets the SDKs and the log sink before a scene is
 * loaded, and the tests then step frames and look through the recorded lines. A hook in the Input
 * phase of each frame passes the game time to the sink, which stamps each line with it. SDKs and
 * sink are global settings, so the destructor takes them back.
 */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "ads/TavirAdsManager.h"
#include "ads/fakes/FakeAdmob.h"
#include "ads/fakes/FakeTavir.h"
#include "core/Core.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"

namespace adtest {

// The managers as the app's scene has them, with a key loader that doesn't download. Core is
// disabled so that it registers without running its start sequence.
inline const char* kAdsScene = R"({"objects": [
  {"name": "Keys", "components": [{"type": "AdmobKeysLoader", "isEnabled": false,
     "defaultAppKeys": {"Version": "v1", "AppId": "app-1", "BannerId": "banner-1",
                        "InterstitialAdId": "inter-1", "RewardedAdId": "rewarded-1",
                        "NativeAdId": "native-1"}}]},
  {"name": "Managers", "components": [
     {"type": "Core", "enabled": false}, {"type": "AdsManager"}, {"type": "ConnectionHandlers"},
     {"type": "WindowsManager"}, {"type": "SoundsManager"}, {"type": "TweenController"}]},
  {"name": "Tavir", "components": [{"type": "TavirAdsManager"}]}
]})";

struct TimedLine {
    double time;
    engine::LogLevel level;
    std::string text;
};

// Every line with the game time of the frame it was written in.
class TimedLogSink final : public engine::LogSink {
public:
    // May be called from an SDK's thread, hence the lock. The text is copied, as the view need not
    // outlive the call.
    void Write(engine::LogLevel level, std::string_view text) override {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({now.load(), level, std::string(text)});
    }
    // Returns a copy made under the lock, so a caller can go through it while other threads go on
    // writing.
    std::vector<TimedLine> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Set by the main thread and read by whichever thread logs, so it is atomic.
    std::atomic<double> now{0};

private:
    mutable std::mutex m_mutex;
    std::vector<TimedLine> m_lines;
};

// A fixed-step engine with both fake SDKs in use and a timed log.
class AdsFixture {
public:
    // Divides the waits evenly: 0.1 s is 5 frames and 1 s is 50.
    static constexpr double kStep = 0.02;

    AdsFixture() : engine(std::make_unique<engine::FixedStepClock>(kStep)) {
        admob::SetSdk(admobSdk);
        tavir::SetSdk(tavirSdk);
        m_sinkToken = engine::Log::AddSink(m_log);
        // Lines written between two frames carry the time of the last one, and those written
        // before the first frame carry 0.
        engine.AddFrameHook(engine::FramePhase::Input, [this] { m_log->now = engine.Time(); });
    }
    ~AdsFixture() {
        // The components go first, while the SDKs and the sink they may still use are in place.
        engine.GetScene().Clear();
        engine::Log::RemoveSink(m_sinkToken);
        admob::SetSdk(nullptr);
        tavir::SetSdk(nullptr);
    }

    void Load(const std::string& sceneText = kAdsScene) {
        auto loaded = engine.GetScene().LoadFromText(sceneText);
        if (!loaded.ok)
            throw std::runtime_error(loaded.error);
    }
    // Loads the scene and runs until the start-up step has created the interstitial.
    void Start(const std::string& sceneText = kAdsScene) {
        Load(sceneText);
        // The start-up step runs in frame 50 and the interstitial is created in the frame after
        // it, so two more frames are enough.
        RunFor(1.0);
        RunFrames(2);
        if (admobSdk->interstitials.empty())
            throw std::runtime_error("the start-up step did not run");
    }

    void RunFrames(int count) {
        for (int i = 0; i < count; ++i)
            engine.RunFrame();
    }
    // Adding 0.5 before the cast rounds to the nearest frame: 0.9 s gives 45 even if the division
    // lands just below it.
    void RunFor(double seconds) { RunFrames(static_cast<int>(seconds / kStep + 0.5)); }
    double Now() const { return engine.Time(); }

    // Valid only after Load, since the instance pointer is dereferenced unchecked.
    AdsManager& Ads() { return *AdsManager::Instance(); }
    Core& CoreRef() { return *Core::Instance(); }

    std::vector<TimedLine> Lines() const { return m_log->Lines(); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (auto& line : m_log->Lines())
            texts.push_back(line.text);
        return texts;
    }
    // Counts whole-line matches, so "SHOW" does not count "SHOW 2".
    int Count(const std::string& text) const {
        int n = 0;
        for (auto& line : m_log->Lines())
            n += line.text == text;
        return n;
    }
    int CountStartingWith(const std::string& prefix) const {
        int n = 0;
        // rfind from position 0 can match only at the start of the line.
        for (auto& line : m_log->Lines())
            n += line.text.rfind(prefix, 0) == 0;
        return n;
    }
    // The first line starting with `prefix`, or an empty line at time -1.
    TimedLine First(const std::string& prefix) const {
        for (auto& line : m_log->Lines()) {
            if (line.text.rfind(prefix, 0) == 0)
                return line;
        }
        // The time of -1 makes a check on a missing line's time fail instead of passing by chance.
        return {-1, engine::LogLevel::Info, ""};
    }

    std::shared_ptr<FakeAdmob> admobSdk = std::make_shared<FakeAdmob>();
    std::shared_ptr<FakeTavir> tavirSdk = std::make_shared<FakeTavir>();
    engine::Engine engine;

private:
    std::shared_ptr<TimedLogSink> m_log = std::make_shared<TimedLogSink>();
    int m_sinkToken = 0;
};

}  // namespace adtest

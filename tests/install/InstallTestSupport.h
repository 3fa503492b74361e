#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/curl/CurlTransport.h"
#include "backends/desktop/DesktopBridge.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/storage/TempDir.h"
#include "platform/web/WebRequest.h"

namespace installtest {

namespace fs = std::filesystem;

inline constexpr const char* kAddonName = "showcase-addon.mcaddon";
inline const fs::path kBundledAddon = fs::path(ADDON_SOURCE_DIR) / "assets" / "addons" / kAddonName;

// A fixed-step engine with the real web layer, temporary data and asset folders (the assets hold
// the bundled add-on) and the desktop bridge with a temporary game folder.
class InstallFixture {
public:
    struct Options {
        bool gameInstalled = true;
        bool bridge = true;
    };

    InstallFixture() : InstallFixture(Options{}) {}
    explicit InstallFixture(Options options)
        : engine(std::make_unique<engine::FixedStepClock>(0.02)) {
        web::CurlTransport::GlobalInit();
        web::SetTransport(std::make_shared<web::CurlTransport>());
        engine::MainThreadQueue::Clear();
        fs::create_directories(assetsDir / "addons");
        fs::create_directories(dataDir);
        fs::copy_file(kBundledAddon, SourceAddon());
        if (options.gameInstalled)
            fs::create_directories(gameDir);
        engine::Application::SetPersistentDataPath(dataDir.string());
        engine::Application::SetAssetsPath(assetsDir.string());
        if (options.bridge)
            bridge = desktop::InstallDesktopBridge({gameDir, false, {}});
    }
    ~InstallFixture() {
        engine.GetScene().Clear();
        bridge.reset();
        web::SetTransport(nullptr);
        engine::MainThreadQueue::Clear();
    }

    engine::Scene& Scene() { return engine.GetScene(); }
    fs::path SourceAddon() const { return assetsDir / "addons" / kAddonName; }
    std::string AddonsPath() const { return dataDir.string() + "/addons/"; }
    fs::path CopiedAddon() const { return AddonsPath() + kAddonName; }

    // A frame, once every web request and game answer of the previous one has finished, so
    // threads never change what a frame sees.
    void SettledFrame() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (engine::ExternalWork::Pending() > 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        engine.RunFrame();
    }

    // Runs frames until `done` holds or `seconds` of real time pass; true if it held.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            engine.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    storage_test::TempDir dir;
    fs::path dataDir = dir / "data";
    fs::path assetsDir = dir / "assets";
    fs::path gameDir = dir / "game";
    engine::Engine engine;
    std::unique_ptr<desktop::DesktopBridge> bridge;
};

// Records the thread each log line was written on, to show where a handler ran.
class ThreadLogSink : public engine::LogSink {
public:
    void Write(engine::LogLevel, std::string_view text) override {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(std::string(text), std::this_thread::get_id());
    }
    // The thread of the first line equal to `text`, or none.
    std::thread::id ThreadOf(std::string_view text) const {
        std::lock_guard lock(m_mutex);
        for (const auto& [line, thread] : m_lines) {
            if (line == text)
                return thread;
        }
        return {};
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, std::thread::id>> m_lines;
};

class ScopedThreadLog {
public:
    ScopedThreadLog()
        : m_sink(std::make_shared<ThreadLogSink>()), m_token(engine::Log::AddSink(m_sink)) {}
    ~ScopedThreadLog() { engine::Log::RemoveSink(m_token); }
    ScopedThreadLog(const ScopedThreadLog&) = delete;
    ScopedThreadLog& operator=(const ScopedThreadLog&) = delete;
    ThreadLogSink* operator->() { return m_sink.get(); }

private:
    std::shared_ptr<ThreadLogSink> m_sink;
    int m_token;
};

}  // namespace installtest

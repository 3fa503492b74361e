#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/curl/CurlTransport.h"
#include "backends/desktop/DesktopBridge.h"
#include "core/Core.h"
#include "core/WatchAdPopup.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/localization/Localization.h"
#include "platform/storage/TempDir.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/TextMeshLabel.h"
#include "platform/web/LoopbackServer.h"
#include "platform/web/WebRequest.h"
#include "screens/WindowsManager.h"
#include "support/Frames.h"
#include "support/ShowcaseFixture.h"

namespace installtest {

namespace fs = std::filesystem;

// The add-on the test assets bundle: the test showcase's, never a shipped one.
inline constexpr const char* kAddonName = testsupport::kFixtureArchiveName;
inline const fs::path kBundledAddon = testsupport::kFixtureArchive;
// Where the game keeps the bundled add-on's two packs: it knows them by their manifests' uuids.
inline const fs::path kBundledBehaviourPack = testsupport::kFixtureBehaviourPack;
inline const fs::path kBundledResourcePack = testsupport::kFixtureResourcePack;

inline bool HasBundledPacks(const fs::path& game) {
    return fs::exists(game / kBundledBehaviourPack / "manifest.json") &&
           fs::exists(game / kBundledResourcePack / "manifest.json");
}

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
            bridge = desktop::InstallDesktopBridge({.minecraftDir = gameDir});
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

    // Runs frames until `done` holds or `seconds` of real time pass; true if it held.
    bool RunUntil(const std::function<bool()>& done, double seconds = testsupport::kWaitSeconds) {
        return testsupport::RunFramesUntil(engine, done, seconds);
    }

    storage_test::TempDir dir;
    fs::path dataDir = dir / "data";
    fs::path assetsDir = dir / "assets";
    fs::path gameDir = dir / "game";
    engine::Engine engine;
    std::unique_ptr<desktop::DesktopBridge> bridge;
};

// The managers' object as the app's scene has it, the two install buttons and the screens an
// install shows. The add-on's names are the test showcase's.
inline const char* kInstallScene = R"({"objects": [
  {"name": "Managers", "components": [
     {"type": "Core", "modName": "mossy-burrows.mcaddon", "modFileName": "Mossy Burrows"},
     {"type": "WindowsManager", "privacyPolicyScreen": "UI/Policy", "mainMenuScreen": "UI/Menu",
      "watchAdPopup": "UI/WatchAd", "installMinecraftPopup": "UI/InstallMinecraft",
      "loadingScreen": "UI/Loading", "savingScreen": "UI/Saving", "savingResult": "UI/SaveResult"},
     {"type": "SoundsManager"}, {"type": "AdsManager"}, {"type": "ConnectionHandlers"},
     {"type": "TweenController"}]},
  {"name": "UI", "children": [
    {"name": "Policy", "components": [{"type": "ScreenGroup"}]},
    {"name": "Menu", "components": [{"type": "ScreenGroup"},
       {"type": "StartMenu", "installBtn": "UI/Menu/Install", "installBtnManual": "UI/Menu/Manual"}],
     "children": [{"name": "Install", "components": [{"type": "Button"}]},
                  {"name": "Manual", "components": [{"type": "Button"}]}]},
    {"name": "WatchAd", "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false},
                                       {"type": "WatchAdPopup"}]},
    {"name": "InstallMinecraft",
     "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false}]},
    {"name": "SaveResult",
     "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false},
                    {"type": "SaveResultPopup", "resultText": "UI/SaveResult/Text"}],
     "children": [{"name": "Text", "components": [{"type": "TextMeshLabel", "text": "none yet"}]}]},
    {"name": "Loading", "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false},
                                       {"type": "Canvas", "sortingOrder": -1}],
     "children": [{"name": "Caption", "components": [
        {"type": "TextMeshLabel"}, {"type": "LoadingTextAnimator", "localizationKey": "loading"}]}]},
    {"name": "Saving", "components": [{"type": "ScreenGroup", "alpha": 0, "blocksInput": false},
                                      {"type": "Canvas", "sortingOrder": -1}]}]}
]})";

inline constexpr const char* kInstallButton = "UI/Menu/Install";
inline constexpr const char* kManualButton = "UI/Menu/Manual";
inline constexpr const char* kSaved = "Saved";
inline constexpr const char* kNotSaved = "Not saved";

// The install scene over an InstallFixture, in English. Nothing is loaded until Start, so a test
// can install its own bridge backend first.
class InstallApp {
public:
    explicit InstallApp(InstallFixture::Options options = {}) : app(options) {
        std::string error;
        localization::Localization::Clear();
        localization::Localization::LoadCsv(
            "key,English,Russian\nsave_succ,Saved,Сохранено\nsave_unsucc,Not saved,Не сохранено\n"
            "loading,Loading,Загрузка\nchecking_connection,Checking,Проверка\n",
            "install.csv", error);
        localization::Localization::SetCurrentLanguage("English");
    }
    ~InstallApp() { localization::Localization::Clear(); }
    InstallApp(const InstallApp&) = delete;
    InstallApp& operator=(const InstallApp&) = delete;

    // Loads the scene and runs its first frame; the probe goes to `probeHost`, by default a port
    // held closed, so there is no connection; `scene` replaces the install scene. Empty when it
    // loaded, else why not.
    std::string Start(const std::string& probeHost = {}, const std::string& scene = kInstallScene) {
        app.Scene().SetOverrides({{"", "InternetHelper", "probeHost",
                                   probeHost.empty() ? closedPort.Host() : probeHost}});
        auto loaded = app.Scene().LoadFromText(scene);
        if (!loaded.ok)
            return loaded.error;
        core = Core::Instance();
        app.engine.RunFrame();
        return {};
    }

    void Tap(const char* button) { app.Scene().Find(button)->GetComponent<ui::Button>()->Click(); }
    // Taps and runs frames until the probe has answered and its handler has acted.
    bool Install(const char* button) {
        Tap(button);
        return core->InstallBlocked && app.RunUntil([&] { return !core->InstallBlocked; });
    }
    bool IsShown(const char* path) {
        auto* group = app.Scene().Find(path)->GetComponent<ui::ScreenGroup>();
        return group->Alpha() == 1 && group->BlocksInput();
    }
    WatchAdPopup& Offer() { return *app.Scene().Find("UI/WatchAd")->GetComponent<WatchAdPopup>(); }
    std::string ResultText() {
        return app.Scene().Find("UI/SaveResult/Text")->GetComponent<ui::TextMeshLabel>()->GetText();
    }
    std::string LoadingCaption() {
        return app.Scene().Find("UI/Loading/Caption")->GetComponent<ui::TextMeshLabel>()->GetText();
    }
    int LoadingOrder() {
        return app.Scene().Find("UI/Loading")->GetComponent<ui::Canvas>()->SortingOrder();
    }
    int SavingOrder() {
        return app.Scene().Find("UI/Saving")->GetComponent<ui::Canvas>()->SortingOrder();
    }
    void HideResult() { core->WindowsManager()->HideSaveResultPopup(); }

    webtest::ClosedPort closedPort;  // outlives the app, whose requests may still try it
    InstallFixture app;
    Core* core = nullptr;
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

// Runs `action` when a line equal to `text` is written, on the thread that writes it: a look at
// the app at the very moment something happens, before whatever comes next in the same frame.
class ScopedLogHook {
    struct Sink final : engine::LogSink {
        Sink(std::string text, std::function<void()> action)
            : text(std::move(text)), action(std::move(action)) {}
        void Write(engine::LogLevel, std::string_view line) override {
            if (line == text)
                action();
        }
        std::string text;
        std::function<void()> action;
    };

public:
    ScopedLogHook(std::string text, std::function<void()> action)
        : m_token(
              engine::Log::AddSink(std::make_shared<Sink>(std::move(text), std::move(action)))) {}
    ~ScopedLogHook() { engine::Log::RemoveSink(m_token); }
    ScopedLogHook(const ScopedLogHook&) = delete;
    ScopedLogHook& operator=(const ScopedLogHook&) = delete;

private:
    int m_token;
};

}  // namespace installtest

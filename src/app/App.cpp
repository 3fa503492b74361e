#include "app/App.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "ads/TextDownloader.h"
#include "app/AppInfo.h"
#include "app/Showcase.h"
#include "app/ShowcaseBundle.h"
#include "backends/ads/SimulatedAds.h"
#include "backends/curl/CurlTransport.h"
#include "backends/desktop/DesktopBridge.h"
#include "backends/desktop/UrlOpener.h"
#include "backends/jni/JavaVm.h"
#include "backends/jni/JniBridge.h"
#include "core/InternetHelper.h"
#include "install/MinecraftPlugin.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/PromptExit.h"
#include "platform/script/Script.h"
#include "platform/storage/Files.h"
#include "platform/storage/Paths.h"
#include "platform/ui/Frontend.h"
#include "platform/web/WebRequest.h"

namespace {

// Where --showcase puts the bundle it runs on, inside the data folder.
constexpr const char* kShowcaseAssets = "showcase-assets";
// The process should be gone within 200 ms of being asked to end: threads still busy get 120 ms.
constexpr auto kExitBudget = std::chrono::milliseconds(120);

void OnTerminate(int) {
    engine::Application::QuitFromSignal();
}

// SIGTERM and SIGINT end the run like a closed window: after the current frame, through the
// normal exit.
void HandleTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

std::string WhatEndedTheRun() {
    if (engine::Application::IsQuitFromSignal())
        return "a signal ended the run";
    if (engine::Application::IsQuitRequested())
        return "the app quit (a closed window or the app's own exit)";
    return "the frame limit was reached";
}

int Fail(const std::string& message) {
    engine::Log::Error(message);
    return 2;
}

// The objects that create themselves on first use, after the scene has loaded, with the
// component each carries: an override aimed at one waits for it.
constexpr std::pair<std::string_view, std::string_view> kLaterObjects[] = {
    {"InternetHelper", InternetHelper::StaticTypeName},
    {"AddonInstaller", MinecraftPlugin::StaticTypeName},
    {"TextDownloader", TextDownloader::StaticTypeName},
};

bool TargetsLaterObject(const engine::FieldOverride& o) {
    for (auto [object, component] : kLaterObjects) {
        if (o.componentType == component && (o.objectPath.empty() || o.objectPath == object))
            return true;
    }
    return false;
}

// An override that reaches nothing is a typo, not a setting.
std::string UnmatchedOverride(const engine::Scene& scene) {
    for (const engine::FieldOverride& o : scene.Overrides()) {
        if (scene.HasTargetOf(o) || TargetsLaterObject(o))
            continue;
        std::string name = "--set " + (o.objectPath.empty() ? "" : o.objectPath + ":") +
                           o.componentType + "." + o.field;
        if (o.objectPath.empty())
            return name + ": the scene has no " + o.componentType + " component";
        return name + ": the scene has no object '" + o.objectPath + "' with a " + o.componentType +
               " component";
    }
    return {};
}

// Sinks live for the whole run; removed at the end so a test process can run the app twice.
class LogSinks {
public:
    ~LogSinks() {
        for (int token : m_tokens)
            engine::Log::RemoveSink(token);
    }
    void Add(std::shared_ptr<engine::LogSink> sink) {
        m_tokens.push_back(engine::Log::AddSink(std::move(sink)));
    }

private:
    std::vector<int> m_tokens;
};

// The folder of the running binary, where its jar lies.
std::filesystem::path ExecutableDir(const std::string& executablePath) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        self = std::filesystem::absolute(executablePath, error);
    return self.parent_path();
}

// The Java VM with the app's jar, and the Java side's stand-ins behind the JNI backend.
bridge::Result<std::unique_ptr<jni::JniBridge>> StartJniBridge(
    const desktop::DesktopBridgeOptions& options, const std::string& executablePath) {
    using R = bridge::Result<std::unique_ptr<jni::JniBridge>>;
    const std::filesystem::path jar = ExecutableDir(executablePath) / "addon-showcase.jar";
    auto vm = jni::JavaVm::Start({{jar}, {}, {}});
    if (!vm)
        return R::Fail(vm.Error());
    engine::Log::Info("Java bridge: Java VM " + vm.Value()->Version() + " with " + jar.string());
    auto bridge = jni::JniBridge::Start(vm.Value(), options);
    if (!bridge)
        return R::Fail(bridge.Error());
    return bridge;
}

std::string DefaultAssetsDir(const std::string& executablePath) {
    return engine::Paths::DefaultAssetsDir(executablePath, ADDON_SOURCE_ASSETS).string();
}

// The asset folder and identity of a run: --showcase bundles the folder first.
struct RunAssets {
    std::string assetsDir;
    std::string dataDir;
    showcase::AppInfo info;
};

bool ResolveAssets(const CommandLineOptions& options, const std::string& executablePath,
                   RunAssets& out, std::string& error) {
    if (!options.showcaseDir.empty()) {
        auto loaded = showcase::Load(options.showcaseDir);
        if (!loaded.showcase) {
            error = "--showcase " + options.showcaseDir + ": the showcase has errors";
            for (const auto& p : loaded.problems.list)
                error += "\n  " + p.ToString();
            return false;
        }
        out.info.id = loaded.showcase->config.app.id;
        out.dataDir = options.dataDir.empty() ? engine::Paths::DefaultDataDir(out.info.id).string()
                                              : options.dataDir;
        if (!engine::Files::CreateDirectory(out.dataDir)) {
            error = "Data folder '" + out.dataDir + "' can't be created";
            return false;
        }
        out.assetsDir = (std::filesystem::path(out.dataDir) / kShowcaseAssets).string();
        showcase::Problems problems =
            showcase::Bundle(*loaded.showcase, ADDON_SOURCE_ASSETS, out.assetsDir);
        if (problems.HasErrors()) {
            error = "--showcase " + options.showcaseDir + ": can't bundle it";
            for (const auto& p : problems.list)
                error += "\n  " + p.ToString();
            return false;
        }
    } else {
        out.assetsDir =
            options.assetsDir.empty() ? DefaultAssetsDir(executablePath) : options.assetsDir;
    }
    if (!engine::Files::DirectoryExists(out.assetsDir)) {
        error = "Asset folder '" + out.assetsDir + "' does not exist";
        return false;
    }
    auto info = showcase::ReadAppInfo(out.assetsDir, error);
    if (!info && !error.empty())
        return false;
    if (info)
        out.info = *info;
    if (out.dataDir.empty()) {
        out.dataDir = options.dataDir.empty()
                          ? engine::Paths::DefaultDataDir(out.info.DataFolderName()).string()
                          : options.dataDir;
    }
    return true;
}

}  // namespace

int PrintVersion(const CommandLineOptions& options, const std::string& executablePath) {
    std::string assetsDir =
        options.assetsDir.empty() ? DefaultAssetsDir(executablePath) : options.assetsDir;
    std::string error;
    std::optional<showcase::AppInfo> info;
    if (!options.showcaseDir.empty()) {
        auto loaded = showcase::Load(options.showcaseDir);
        if (!loaded.showcase) {
            std::fprintf(stderr, "addon-showcase: --showcase %s has errors\n",
                         options.showcaseDir.c_str());
            return 2;
        }
        const auto& app = loaded.showcase->config.app;
        std::printf("%s %s (%d)\n", app.name.en.c_str(), app.version.name.c_str(),
                    app.version.code);
        return 0;
    }
    info = showcase::ReadAppInfo(assetsDir, error);
    if (!info) {
        std::fprintf(
            stderr, "addon-showcase: %s\n",
            error.empty() ? ("'" + assetsDir + "' holds no app.json").c_str() : error.c_str());
        return 2;
    }
    std::printf("%s %s (%d)\n", info->nameEn.c_str(), info->versionName.c_str(), info->versionCode);
    return 0;
}

int RunApp(const CommandLineOptions& options, const std::string& executablePath) {
    // libcurl must be initialized before any thread starts.
    web::CurlTransport::GlobalInit();
    HandleTerminationSignals();

    LogSinks sinks;
    sinks.Add(std::make_shared<engine::ConsoleLogSink>());
    std::shared_ptr<engine::JsonLinesLogSink> logFile;
    if (!options.logFile.empty()) {
        logFile = std::make_shared<engine::JsonLinesLogSink>(options.logFile);
        if (!logFile->IsOpen())
            return Fail("Log file '" + options.logFile +
                        "' can't be opened for writing: " + logFile->OpenError());
        sinks.Add(logFile);
    }
    // A log that was asked for and lost lines fails the run, whatever else happened.
    auto logFileStatus = [&](int status) {
        if (!logFile || logFile->WriteError() == 0)
            return status;
        engine::Log::Error("Log file '" + options.logFile +
                           "' can't be written: " + std::strerror(logFile->WriteError()));
        return status == 0 ? 2 : status;
    };
    if (!options.script.empty())
        engine::ScriptRunner::StartLogCapture();

    RunAssets run;
    std::string assetsError;
    if (!ResolveAssets(options, executablePath, run, assetsError))
        return Fail(assetsError);
    const std::string& dataDir = run.dataDir;
    if (!engine::Files::CreateDirectory(dataDir))
        return Fail("Data folder '" + dataDir + "' can't be created");
    const std::string& assetsDir = run.assetsDir;
    // The provider authority and the Java side's identity follow the app's id.
    engine::Application::SetIdentifier(run.info.id);
    engine::Application::SetPersistentDataPath(
        std::filesystem::absolute(dataDir).lexically_normal().string());
    engine::Application::SetAssetsPath(
        std::filesystem::absolute(assetsDir).lexically_normal().string());
    engine::Application::SetPlatform(engine::PlatformKind::Desktop);
    engine::Application::ClearOpenedUrls();
    // Headless runs only record the addresses they would open.
    engine::Application::SetUrlOpener(nullptr);
    if (!options.headless)
        desktop::InstallUrlOpener();

    // The phone's side: the game, the app's plugin and the content opener. Outlives the engine.
    // Made before the web layer's thread: the Java VM's start may change the environment.
    const desktop::DesktopBridgeOptions bridgeOptions{.minecraftDir = options.minecraftDir,
                                                      .noMinecraft = options.noMinecraft,
                                                      .showNotices = !options.headless};
    std::unique_ptr<desktop::DesktopBridge> desktopBridge;
    std::unique_ptr<jni::JniBridge> jniBridge;
    if (options.bridge == "jni") {
        auto started = StartJniBridge(bridgeOptions, executablePath);
        if (!started)
            return Fail("--bridge jni: " + started.Error());
        jniBridge = std::move(started.Value());
    } else {
        desktopBridge = desktop::InstallDesktopBridge(bridgeOptions);
    }
    auto transport = std::make_shared<web::CurlTransport>();
    web::SetTransport(transport);
    auto ads = simads::ParseSimulatedAdsOptions(options.ads);
    if (!ads.ok)
        return Fail(ads.error);
    auto adNetworks = simads::InstallSimulatedAdNetworks(ads.options);

    std::unique_ptr<engine::Clock> clock;
    if (options.fixedStep) {
        clock = std::make_unique<engine::FixedStepClock>(*options.fixedStep);
    } else {
        clock = std::make_unique<engine::RealClock>();
    }
    int status = 0;
    {
        engine::Engine engine(std::move(clock));
        engine::Scene& scene = engine.GetScene();

        ui::FrontendOptions frontendOptions;
        frontendOptions.headless = options.headless;
        frontendOptions.title = run.info.nameEn;
        if (!run.info.icon.empty())
            frontendOptions.iconPath = (std::filesystem::path(assetsDir) / run.info.icon).string();
        frontendOptions.width = options.width;
        frontendOptions.height = options.height;
        frontendOptions.dpi = static_cast<float>(options.dpi);
        if (options.safeArea) {
            const auto& a = *options.safeArea;
            frontendOptions.safeArea =
                ui::Rect{static_cast<float>(a.x), static_cast<float>(a.y),
                         static_cast<float>(a.width), static_cast<float>(a.height)};
        }
        frontendOptions.assetsDir = engine::Application::AssetsPath();
        if (!options.language.empty())
            frontendOptions.language = options.language;
        frontendOptions.prefs = &engine::Application::Prefs();
        std::string frontendError;
        // Declared after the engine, so it goes first.
        std::unique_ptr<ui::Frontend> frontend =
            ui::Frontend::Create(engine, frontendOptions, frontendError);
        if (!frontend)
            return Fail(frontendError);
        scene.SetOverrides(options.overrides);
        if (auto valid = scene.ValidateOverrides(); !valid.ok)
            return Fail(valid.error);

        std::vector<engine::ScriptLine> script;
        if (!options.script.empty()) {
            auto parsed = engine::ParseScriptFile(options.script);
            if (!parsed.ok)
                return Fail(parsed.error);
            script = std::move(parsed.lines);
        }

        auto loaded = scene.LoadFromFile(engine::Application::AssetsPath() + "/scene.json");
        if (!loaded.ok)
            return Fail(loaded.error);
        // A picture, font or sound the scene names that is missing or broken (already logged).
        if (frontend->AssetError())
            return 2;
        if (std::string unmatched = UnmatchedOverride(scene); !unmatched.empty())
            return Fail(unmatched);

        engine::ScriptRunner* runner = nullptr;
        if (!options.script.empty()) {
            runner = scene.CreateObject("ScriptRunner").AddComponent<engine::ScriptRunner>();
            runner->Run(std::move(script), /*quitWhenDone=*/true);
        }
        std::uint64_t frames = options.frames;
        if (frames == 0 && options.headless && !runner)
            frames = 1;
        engine.RunUntilQuit(frames);
        if (runner)
            status = runner->ExitStatus();
        if (runner && !runner->IsFinished() && status == 0) {
            // What the rest of the script would have checked is unknown: not a pass, whatever
            // ended the run (a CI timeout's SIGTERM must not turn a hung script into a pass).
            engine::Log::Error("The script had not finished when " + WhatEndedTheRun());
            status = 1;
        }
        if (!options.screenshot.empty()) {
            std::string error;
            if (!frontend->Screenshot(options.screenshot, error)) {
                engine::Log::Error("Screenshot failed: " + error);
                if (status == 0)
                    status = 2;
            }
        }
        // From here on nothing may keep the process: threads still busy get until the deadline.
        const bool logLost = logFile && logFile->WriteError() != 0;
        engine::PromptExit::Begin(kExitBudget, logLost && status == 0 ? 2 : status);
    }
    web::SetTransport(nullptr);
    return logFileStatus(status);
}

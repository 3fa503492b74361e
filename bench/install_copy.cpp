// The add-on copy of an install: a 64 MiB asset streamed through a file:// web request into a
// file beside the target and renamed over it, through MinecraftPlugin's manual install (the
// plugin stand-in answers at once: no game). Compared in the same run with cp of the same file,
// and the copy's peak resident memory against what it had before plus 8 MiB, whatever the size.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backends/curl/CurlTransport.h"
#include "backends/desktop/DesktopBridge.h"
#include "install/MinecraftPlugin.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/web/WebRequest.h"

// POSIX leaves this declaration to the program; it hands cp the same environment as this process.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// 67108864 bytes, a multiple of 8, so the fill loop in Setup leaves no tail unwritten.
constexpr std::size_t kFileBytes = 64u << 20;
constexpr const char* kName = "big.mcaddon";

// State shared by both benchmarks and the memory report, filled by Setup and taken down by
// Teardown. The plugin pointer does not own its object.
struct World {
    fs::path root;
    fs::path source;
    fs::path cpTarget;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<desktop::DesktopBridge> bridge;
    MinecraftPlugin* plugin = nullptr;
};
World g_world;
// Mean seconds per copy, kept for the comparison main prints. Zero means that benchmark did not
// run.
double g_installerSeconds = 0;
double g_cpSeconds = 0;

// Discards the app's log lines, so the console does not time them.
class NullSink : public engine::LogSink {
public:
    void Write(engine::LogLevel, std::string_view) override {}
};

void Setup() {
    World& w = g_world;
    // The process id keeps runs at the same time out of each other's files.
    w.root = fs::temp_directory_path() / ("install-copy-bench-" + std::to_string(::getpid()));
    fs::create_directories(w.root / "assets" / "addons");
    fs::create_directories(w.root / "data");
    w.source = w.root / "assets" / "addons" / kName;
    w.cpTarget = w.root / "cp-copy";
    std::vector<char> bytes(kFileBytes);
    // A fixed seed gives the same bytes in every run.
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t value = random();
        std::memcpy(bytes.data() + i, &value, 8);
    }
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything reads it.
    std::ofstream(w.source, std::ios::binary).write(bytes.data(), bytes.size());

    web::CurlTransport::GlobalInit();
    web::SetTransport(std::make_shared<web::CurlTransport>());
    engine::Application::SetPersistentDataPath((w.root / "data").string());
    engine::Application::SetAssetsPath((w.root / "assets").string());
    w.engine = std::make_unique<engine::Engine>(std::make_unique<engine::FixedStepClock>(0.02));
    w.bridge = desktop::InstallDesktopBridge({w.root / "no-game", true, {}});
    w.plugin = MinecraftPlugin::Instance();
    w.plugin->SetCallbacks([] {}, [](const std::string&) {});
}

// The scene is cleared while the engine and bridge still exist, then the bridge goes before the
// engine. Errors in deleting the files are ignored.
void Teardown() {
    World& w = g_world;
    w.engine->GetScene().Clear();
    w.bridge.reset();
    w.engine.reset();
    web::SetTransport(nullptr);
    std::error_code ignored;
    fs::remove_all(w.root, ignored);
}

// Waits for the bridge first and drains the queue second, so answers posted by then are run within
// the same iteration. Both steps count in the measured time.
void InstallOnce() {
    g_world.plugin->AddModFromAppManually(kName, "Bench");
    // The plugin's answer, so the queue does not grow across iterations.
    g_world.bridge->WaitUntilIdle();
    engine::MainThreadQueue::Drain();
}

// Its time includes starting the process. Any failure aborts, since a failed cp would give a
// falsely short time.
void CpOnce() {
    const std::string source = g_world.source.string();
    const std::string target = g_world.cpTarget.string();
    // The array points into source and target, which must live until the spawn; the null ends the
    // list.
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(source.c_str()),
                    const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0)
        std::abort();
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

// Finds the line that starts with the field and a colon. For "VmRSS:   12345 kB", stol skips the
// blanks and stops at the unit, giving 12345. Returns -1 if no line matches.
long ProcStatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

void InstallerCopy(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        InstallOnce();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The library may call this function several times with growing iteration counts; the last
    // call's mean stays.
    g_installerSeconds = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(InstallerCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void CpCopy(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CpOnce();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_cpSeconds = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
// Real time, because cp works in a child process whose CPU time is not this one's.
BENCHMARK(CpCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Peak resident memory of one copy, from a high-water mark reset just before it.
void ReportPeakMemory() {
    InstallOnce();  // warm the page cache and the transport's thread
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = ProcStatusKiB("VmRSS");
    InstallOnce();
    const long peak = ProcStatusKiB("VmHWM");
    const double mib = 1024.0;
    std::printf(
        "copy of %zu MiB: peak resident %.1f MiB (%.1f MiB above the %.1f MiB before it); "
        "limit %.1f MiB\n",
        kFileBytes >> 20, peak / mib, (peak - before) / mib, before / mib, before / mib + 8);
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::AddSink(std::make_shared<NullSink>());
    Setup();
    // Runs before the benchmarks, so memory their many copies leave behind does not raise the
    // starting figure.
    ReportPeakMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Skips the ratio when a filter left either benchmark out, which also avoids dividing by zero.
    // For example, 45 ms against 30 ms prints 1.50.
    if (g_cpSeconds > 0 && g_installerSeconds > 0) {
        std::printf(
            "installer copy %.1f ms, cp %.1f ms: %.2f times cp's time (target at most 1.5)\n",
            g_installerSeconds * 1e3, g_cpSeconds * 1e3, g_installerSeconds / g_cpSeconds);
    }
    benchmark::Shutdown();
    Teardown();
    return 0;
}

// Calls across the bridge, per call, through the desktop backend (C++ stand-ins) and the JNI
// backend (a Java VM), in one run so their ratio holds under the machine's load:
//  - a static call returning a bool, from the app's thread, to a method that just returns its
//    argument, and to the plugin's "IsMcpeInstalled" (which asks the file system);
//  - a proxy call from the other side's own thread (a Java thread for JNI), batched 100 000 calls
//    to a thread; the thread's start is spread over them.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "ContractStandIn.h"
#include "backends/desktop/DesktopBridge.h"
#include "backends/jni/JavaVm.h"
#include "backends/jni/JniBackend.h"
#include "backends/jni/JniBridge.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/bridge/EnginePlayer.h"
#include "platform/bridge/InterfaceProxy.h"
#include "platform/bridge/ObjectHandle.h"
#include "platform/engine/Application.h"

namespace {

// Calls in one iteration. The same number goes to the other side as text, sets the expected total
// (3 iterations must leave 300000 calls) and scales the per_call counter.
constexpr int kBatch = 100000;

// Its handler does no work beyond a count, so the time measured is the crossing itself. The count
// is a plain long raised on the caller's thread, so it may be read only once those calls have
// ended.
class QuietListener : public bridge::InterfaceProxy {
public:
    QuietListener() : InterfaceProxy(bridgetest::kListenerInterface) {}
    bridge::Result<void> Invoke(std::string_view, std::span<const bridge::Value>) override {
        benchmark::DoNotOptimize(++calls);
        return bridge::Result<void>::Ok();
    }
    std::string ToString() const override { return "QuietListener"; }
    long calls = 0;
};

// One VM serves every JNI benchmark here. The function-local static starts it at first use, so a
// run filtered to the desktop cases starts none. A failed start ends the whole process with status
// 2, as no JNI case could go on.
std::shared_ptr<jni::JavaVm> Vm() {
    static std::shared_ptr<jni::JavaVm> vm = [] {
        auto started = jni::JavaVm::Start({{ADDON_JAR, ADDON_TEST_JAR}, {}, {}});
        if (!started) {
            std::fprintf(stderr, "%s\n", started.Error().c_str());
            std::exit(2);
        }
        return started.Value();
    }();
    return vm;
}

enum class Kind { Desktop, Jni };

// Makes a new backend at each call. For JNI only the VM beneath is shared.
std::shared_ptr<bridge::Backend> ContractBackend(Kind kind) {
    if (kind == Kind::Desktop)
        return bridgetest::MakeContractBackend();
    auto made = jni::JniBackend::Create(Vm()->Link(), Vm()->ClassLoader());
    if (!made) {
        std::fprintf(stderr, "%s\n", made.Error().c_str());
        std::exit(2);
    }
    return made.Value();
}

// The backend is installed before Find, which takes no backend and so depends on the one set. The
// lookup stays outside the timed loop.
void BM_StaticBoolCall(benchmark::State& state, Kind kind) {
    bridge::SetBackend(ContractBackend(kind));
    auto contract = bridge::ClassHandle::Find(bridgetest::kContractClass);
    if (!contract) {
        state.SkipWithError(contract.Error().c_str());
        return;
    }
    for (auto _ : state) {
        auto echoed = contract.Value().CallStatic<bool>("Echo", {true});
        benchmark::DoNotOptimize(echoed);
    }
    // The handle lives to the end of the function, so it is reset by hand to let go of the class
    // before the backend is removed.
    contract.Value().Reset();
    bridge::SetBackend(nullptr);
}

// The folder is made first and passed in the options, since the loop takes a false answer for a
// failure. Making the plugin and calling Init with the current activity happen once, untimed.
void BM_PluginIsMcpeInstalled(benchmark::State& state, Kind kind) {
    const auto folder = std::filesystem::temp_directory_path() / "bridge-bench-game";
    std::filesystem::create_directories(folder);
    const desktop::DesktopBridgeOptions options{folder, false, {}};
    // Only one of these is filled. Both are declared outside the block below, so the bridge
    // outlives the handles made in it.
    std::unique_ptr<desktop::DesktopBridge> desktopBridge;
    std::unique_ptr<jni::JniBridge> jniBridge;
    if (kind == Kind::Desktop) {
        desktopBridge = desktop::InstallDesktopBridge(options);
    } else {
        auto started = jni::JniBridge::Start(Vm(), options);
        if (!started) {
            state.SkipWithError(started.Error().c_str());
            return;
        }
        jniBridge = std::move(started.Value());
    }
    {
        auto plugin = bridge::ObjectHandle::New("com.mcpe.mcplugin.PluginMinecraft");
        auto player = bridge::ClassHandle::Find(bridge::kPlayerClassName);
        auto activity = player.Value().GetStaticObject(bridge::kCurrentActivityField);
        (void)plugin.Value().CallStatic("Init", {activity.Value()});
        auto cls = bridge::ClassHandle::Find("com.mcpe.mcplugin.PluginMinecraft");
        for (auto _ : state) {
            auto installed = cls.Value().CallStatic<bool>("IsMcpeInstalled");
            // The order matters: Value() is read only after the call is known to have succeeded.
            if (!installed || !installed.Value()) {
                state.SkipWithError("IsMcpeInstalled failed");
                break;
            }
        }
    }
    // Removes an empty folder only; with anything left in it, this overload throws.
    std::filesystem::remove(folder);
}

void BM_ProxyCallFromTheOtherSidesThread(benchmark::State& state, Kind kind) {
    bridge::SetBackend(ContractBackend(kind));
    {
        auto contract = bridge::ClassHandle::Find(bridgetest::kContractClass);
        auto listener = std::make_shared<QuietListener>();
        if (!contract || !listener->Register()) {
            state.SkipWithError("no contract class or listener");
            return;
        }
        const std::string times = std::to_string(kBatch);
        for (auto _ : state) {
            // One iteration is one crossing from this side that sets off kBatch calls back into
            // Invoke.
            auto called = contract.Value().CallStatic("CallRepeatedly", {*listener, times});
            if (!called) {
                state.SkipWithError(called.Error().c_str());
                break;
            }
        }
        // Catches both lost and surplus calls, so a fast but incomplete run is not reported as a
        // good one.
        if (listener->calls != static_cast<long>(state.iterations()) * kBatch)
            state.SkipWithError("calls went missing");
        // Calls over all iterations divided by the elapsed time, then inverted to seconds per
        // call: 10 iterations in 0.5 s are 1000000 calls, shown as 0.5 microseconds.
        state.counters["per_call"] = benchmark::Counter(
            kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
    bridge::SetBackend(nullptr);
}

BENCHMARK_CAPTURE(BM_StaticBoolCall, desktop, Kind::Desktop);
BENCHMARK_CAPTURE(BM_StaticBoolCall, jni, Kind::Jni);
BENCHMARK_CAPTURE(BM_PluginIsMcpeInstalled, desktop, Kind::Desktop);
BENCHMARK_CAPTURE(BM_PluginIsMcpeInstalled, jni, Kind::Jni);
// Real time, because the calls run on another thread and the benchmark thread's CPU time would
// miss them.
BENCHMARK_CAPTURE(BM_ProxyCallFromTheOtherSidesThread, desktop, Kind::Desktop)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProxyCallFromTheOtherSidesThread, jni, Kind::Jni)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

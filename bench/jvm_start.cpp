// The Java VM's start with the app's jar, as a `--bridge jni` run makes it: libjvm loaded, the VM
// created, the app's class loader over the jar, and the backend made (which loads the app's proxy
// handler from the jar). One start per process, so bench/jvm_start.sh runs it repeatedly.
// Prints milliseconds.

#include <chrono>
#include <cstdio>

#include "backends/jni/JavaVm.h"
#include "backends/jni/JniBackend.h"

int main() {
    const auto start = std::chrono::steady_clock::now();
    auto vm = jni::JavaVm::Start({{ADDON_JAR}, {}, {}});
    if (!vm) {
        std::fprintf(stderr, "%s\n", vm.Error().c_str());
        return 2;
    }
    const auto created = std::chrono::steady_clock::now();
    auto backend = jni::JniBackend::Create(vm.Value()->Link(), vm.Value()->ClassLoader());
    if (!backend) {
        std::fprintf(stderr, "%s\n", backend.Error().c_str());
        return 2;
    }
    const auto ready = std::chrono::steady_clock::now();
    using ms = std::chrono::duration<double, std::milli>;
    std::printf("%.2f %.2f\n", ms(ready - start).count(), ms(created - start).count());
    return 0;
}

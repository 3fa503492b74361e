/*
 * Runs the shared bridge contract suite against the JNI backend. The suite drives JniSide, which
 * builds and installs a backend on the shared VM and takes it down again.
 */
#include <optional>

#include "JvmTestSupport.h"
#include "backends/jni/JavaVm.h"
#include "backends/jni/JniBackend.h"
#include "platform/bridge/BridgeContract.h"

namespace bridgetest {
namespace {

struct JniSide {
    static constexpr bool kCallsFailOnceEnded = true;

    void Start() {
        messages.emplace();
        auto vm = jnitest::SharedVm();
        ASSERT_TRUE(vm);
        auto made = jni::JniBackend::Create(vm->Link(), vm->ClassLoader());
        ASSERT_TRUE(made) << made.Error();
        backend = made.Value();
        bridge::SetBackend(backend);
    }
    // The backend is released before the message check ends, so what the VM prints during the
    // release is still counted.
    void Stop() {
        bridge::SetBackend(nullptr);
        backend.reset();
        messages.reset();
    }
    void EndOtherSide() {
        bridge::SetBackend(nullptr);
        jnitest::EndSharedVm();
    }
    std::size_t LiveReferences() const { return backend->LiveReferences(); }

    std::shared_ptr<jni::JniBackend> backend;
    std::optional<jnitest::VmMessagesCheck> messages;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(JniBackend, BridgeContract, JniSide);

}  // namespace bridgetest

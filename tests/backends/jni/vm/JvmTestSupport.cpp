/*
 * Keeps the process's one Java VM in a slot that is never destroyed at exit, and compares the VM's
 * message count before and after a test.
 */
#include "JvmTestSupport.h"

#include <gtest/gtest.h>

#include "backends/jni/JavaVm.h"

namespace jnitest {

namespace {
std::shared_ptr<jni::JavaVm>& Slot() {
    static auto* vm = new std::shared_ptr<jni::JavaVm>;  // to the end of the process
    return *vm;
}
}  // namespace

std::shared_ptr<jni::JavaVm> SharedVm() {
    std::shared_ptr<jni::JavaVm>& vm = Slot();
    if (!vm) {
        auto started = jni::JavaVm::Start({{ADDON_JAR, ADDON_TEST_JAR}, {"-Xcheck:jni"}, {}});
        if (!started) {
            // The slot stays empty after a failure, so the next caller tries again and reports its
            // own failure.
            ADD_FAILURE() << started.Error();
            return nullptr;
        }
        vm = started.Value();
    }
    return vm;
}

// Drops only the slot's reference; another holder keeps the VM object alive.
void EndSharedVm() {
    Slot().reset();
}

VmMessagesCheck::VmMessagesCheck() : m_before(jni::JavaVm::Messages().size()) {}

VmMessagesCheck::~VmMessagesCheck() {
    const auto messages = jni::JavaVm::Messages();
    std::string added;
    for (size_t i = m_before; i < messages.size(); ++i)
        added += messages[i] + "\n";
    EXPECT_TRUE(added.empty()) << "the Java VM printed:\n" << added;
}

}  // namespace jnitest

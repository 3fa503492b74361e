#pragma once

#include <memory>
#include <string>

namespace jni {
class JavaVm;
}

namespace jnitest {

// The test process's Java VM, started on first use with the app's jar, the test classes' jar and
// -Xcheck:jni. HotSpot runs one VM per process, so it serves every test until EndSharedVm.
std::shared_ptr<jni::JavaVm> SharedVm();
// Destroys it: nothing in this process can use a Java VM afterwards.
void EndSharedVm();

// Counts what the VM has printed (-Xcheck:jni's findings among it) since construction; the
// destructor fails the running test if anything new appeared.
class VmMessagesCheck {
public:
    VmMessagesCheck();
    ~VmMessagesCheck();

private:
    size_t m_before;
};

}  // namespace jnitest

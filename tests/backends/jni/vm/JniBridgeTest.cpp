#include "backends/jni/JniBridge.h"

#include <gtest/gtest.h>

#include <optional>

#include "JvmTestSupport.h"
#include "backends/desktop/StandInContract.h"

namespace standintest {
namespace {

struct JavaStandIns {
    using Bridge = jni::JniBridge;
    std::unique_ptr<Bridge> Install(const desktop::DesktopBridgeOptions& options) {
        auto started = jni::JniBridge::Start(jnitest::SharedVm(), options);
        EXPECT_TRUE(started) << started.Error();
        return started ? std::move(started.Value()) : nullptr;
    }
    jnitest::VmMessagesCheck messages;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(JavaStandIns, StandInContract, JavaStandIns);

}  // namespace standintest

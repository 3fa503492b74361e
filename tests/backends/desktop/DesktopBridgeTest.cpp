#include "backends/desktop/DesktopBridge.h"

#include <gtest/gtest.h>

#include "StandInContract.h"
#include "backends/desktop/DesktopBackend.h"

namespace standintest {
namespace {

struct CppStandIns {
    using Bridge = desktop::DesktopBridge;
    std::unique_ptr<Bridge> Install(const desktop::DesktopBridgeOptions& options) {
        return desktop::InstallDesktopBridge(options);
    }
};

// What only the C++ stand-ins show: the plugin's thread by id, their own wording of signature
// mismatches, and the registry's reference count.
using DesktopBridgeTest = StandInContract<CppStandIns>;

TEST_F(DesktopBridgeTest, AnswersComeOnThePluginThreadTheBridgeNames) {
    ObjectHandle plugin = Plugin();
    auto callback = Callbacks(plugin);
    ASSERT_TRUE(plugin.CallStatic("ApplyMod", {addon.string(), "My World", authority}));
    // The answer arrives on another thread, so the calls are read only once the bridge is idle;
    // read sooner, the list could still be empty.
    ASSERT_TRUE(stand->WaitUntilIdle());
    auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].thread, stand->PluginThreadId());
}

TEST_F(DesktopBridgeTest, SignatureMismatchesSayWhatWasExpected) {
    auto plugin = ObjectHandle::New(kPlugin);
    ASSERT_TRUE(plugin);
    const ObjectHandle& p = plugin.Value();
    struct Case {
        Result<void> result;
        const char* reason;
    };
    // The calls run while the array is built, so both are made before the valid Init below; the
    // loop only looks at stored results.
    const Case beforeInit[] = {
        {p.CallStatic("Init", {"not an activity"}), "argument 1 must be object, given string"},
        {p.CallStatic("Init", {p}), "needs the current activity"},
    };
    for (const Case& c : beforeInit) {
        ASSERT_FALSE(c.result) << c.reason;
        EXPECT_NE(c.result.Error().find(c.reason), std::string::npos) << c.result.Error();
    }
    ASSERT_TRUE(p.CallStatic("Init", {Activity()}));
    // Built after Init has succeeded, so a missing Init can't be what refuses these calls.
    // IsMcpeInstalled is called with no result type, which asks for void and so clashes with its
    // bool.
    const Case afterInit[] = {
        {p.CallStatic("ApplyMod", {"only", "two"}), "takes 3 argument(s), given 2"},
        {p.CallStatic("ApplyMod", {"a", true, "c"}), "argument 2 must be string, given bool"},
        {p.CallStatic("IsMcpeInstalled"), "returns bool, called for void"},
        {p.CallStatic("SetCallbacks", {Activity()}), "needs a com.mcpe.mcplugin.McPluginCallback"},
    };
    for (const Case& c : afterInit) {
        ASSERT_FALSE(c.result) << c.reason;
        EXPECT_NE(c.result.Error().find(c.reason), std::string::npos) << c.result.Error();
    }
}

TEST_F(DesktopBridgeTest, HandlesAndShutdownGiveEverythingBack) {
    // A shared pointer of the test's own, so the count can still be read once the bridge and the
    // handles are gone.
    auto backend = std::dynamic_pointer_cast<desktop::DesktopBackend>(bridge::GetBackend());
    ASSERT_TRUE(backend);
    {
        ObjectHandle first = Activity();
        ObjectHandle second = Activity();
        EXPECT_EQ(first.ToString(), second.ToString()) << "one activity for the run";
        ObjectHandle plugin = Plugin();
        auto callback = Callbacks(plugin);
        stand.reset();
        // The backend outlives the bridge while handles hold it.
        EXPECT_GT(backend->LiveReferences(), 0u);
    }
    // The closing brace destroyed the handles and the callback, which must bring the count down to
    // zero, even with the bridge already gone.
    EXPECT_EQ(backend->LiveReferences(), 0u);
}

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(CppStandIns, StandInContract, CppStandIns);

}  // namespace standintest

/*
 * Runs the bridge's handles, argument conversion and interface proxies against an in-process
 * backend that tracks references by id. The fixture installs a new fake before a test and
 * uninstalls it afterwards, while the test keeps its own pointer to it. A test drives the handle
 * types, then looks into the fake's live set, recorded arguments and weak proxy pointer to see
 * what reached the backend. An id joins the live set when handed out and leaves it on release, so
 * an empty set after a scope closes shows that nothing was kept.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/bridge/Backend.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/bridge/InterfaceProxy.h"
#include "platform/bridge/ObjectHandle.h"

namespace {

using bridge::Null;
using bridge::ObjectRef;
using bridge::RefId;
using bridge::Result;
using bridge::Value;

// Knows one class, "test.Thing", with a constructor and the static methods "Echo" (bool, returns
// its argument) and "Take" (any arguments, records them). Every reference it hands out is counted
// until released, so a test can see that handles give back what they hold.
class FakeBackend : public bridge::Backend {
public:
    std::set<RefId> live;
    std::vector<std::vector<Value>> taken;
    // Entries stay after a release, so Describe can still name an old id. Looking up an unknown id
    // adds an empty kind, which NewObject then rejects because it isn't "class".
    std::map<RefId, std::string> kinds;
    // Weak, so the fake doesn't extend the proxy's life and a test can watch it expire.
    std::weak_ptr<bridge::InterfaceProxy> proxy;

    Result<RefId> FindClass(std::string_view name) override {
        if (name != "test.Thing")
            return Result<RefId>::Fail("class not found: " + std::string(name));
        return Result<RefId>::Ok(Make("class"));
    }
    Result<RefId> NewObject(RefId cls, std::span<const Value>) override {
        if (kinds[cls] != "class")
            return Result<RefId>::Fail("not a class");
        return Result<RefId>::Ok(Make("thing"));
    }
    // Hands out a new class reference on every call, which the caller has to release like any
    // other.
    Result<RefId> ClassOf(RefId object) override {
        if (!live.contains(object))
            return Result<RefId>::Fail("stale reference");
        return Result<RefId>::Ok(Make("class"));
    }
    Result<bridge::Returned> CallStatic(RefId cls, std::string_view method,
                                        std::span<const Value> args,
                                        bridge::ReturnKind kind) override {
        using R = Result<bridge::Returned>;
        if (!live.contains(cls))
            return R::Fail("stale reference");
        // The return kind, argument count and argument type are part of the match, so Echo with a
        // string ends in the same "no method" failure as an unknown name.
        if (method == "Echo" && kind == bridge::ReturnKind::Bool && args.size() == 1 &&
            std::holds_alternative<bool>(args[0])) {
            return R::Ok(std::get<bool>(args[0]));
        }
        if (method == "Take" && kind == bridge::ReturnKind::Void) {
            // Copies the arguments, because the span only views the caller's values and the test
            // reads them after the call has returned.
            taken.emplace_back(args.begin(), args.end());
            return R::Ok({});
        }
        return R::Fail("no method " + std::string(method));
    }
    // Id 0 is the null reference: "nothing" succeeds with it, while an unknown field fails. It
    // bypasses Make, so it is not counted and must not be released.
    Result<RefId> GetStaticObject(RefId, std::string_view field) override {
        if (field == "nothing")
            return Result<RefId>::Ok(0);
        if (field == "instance")
            return Result<RefId>::Ok(Make("thing"));
        return Result<RefId>::Fail("no field " + std::string(field));
    }
    Result<RefId> NewProxy(std::string_view,
                           std::weak_ptr<bridge::InterfaceProxy> target) override {
        proxy = std::move(target);
        return Result<RefId>::Ok(Make("proxy"));
    }
    std::string Describe(RefId ref) override { return kinds[ref] + "#" + std::to_string(ref); }
    void Release(RefId ref) override {
        std::lock_guard lock(m_mutex);
        // Erase returns 1 for a live id and 0 for one already gone, so a double release fails the
        // test here. ASSERT_EQ returns from the function on failure, which is allowed because
        // Release returns void.
        ASSERT_EQ(live.erase(ref), 1u) << "released twice or never handed out: " << ref;
    }

private:
    RefId Make(std::string kind) {
        std::lock_guard lock(m_mutex);
        RefId ref = m_next++;
        live.insert(ref);
        kinds[ref] = std::move(kind);
        return ref;
    }
    std::mutex m_mutex;
    // Starts at 1 so that no real reference gets id 0, which means null.
    RefId m_next = 1;
};

class Bridge : public ::testing::Test {
protected:
    void SetUp() override { bridge::SetBackend(fake); }
    // The installed backend is shared by the whole process, so it is cleared to keep one test's
    // fake from reaching the next.
    void TearDown() override { bridge::SetBackend(nullptr); }
    std::shared_ptr<FakeBackend> fake = std::make_shared<FakeBackend>();
};

class RecordingProxy : public bridge::InterfaceProxy {
public:
    RecordingProxy() : InterfaceProxy("test.Listener") {}
    Result<void> Invoke(std::string_view method, std::span<const Value>) override {
        calls.emplace_back(method);
        return Result<void>::Ok();
    }
    std::string ToString() const override { return "RecordingProxy"; }
    std::vector<std::string> calls;
};

TEST_F(Bridge, HandlesGiveBackEveryReferenceAlsoWhenCallsFail) {
    {
        auto cls = bridge::ClassHandle::Find("test.Thing");
        ASSERT_TRUE(cls) << cls.Error();
        auto object = bridge::ObjectHandle::New("test.Thing");
        ASSERT_TRUE(object) << object.Error();
        // Each static call through an object looks up its class for the call only.
        EXPECT_FALSE(object.Value().CallStatic("Missing"));
        // The literal arrives as a string value, not as true, so the fake refuses the call.
        EXPECT_FALSE(object.Value().CallStatic<bool>("Echo", {"not a bool"}));
        auto echoed = object.Value().CallStatic<bool>("Echo", {true});
        ASSERT_TRUE(echoed) << echoed.Error();
        EXPECT_TRUE(echoed.Value());
        EXPECT_FALSE(cls.Value().GetStaticObject("missing"));
        auto instance = cls.Value().GetStaticObject("instance");
        ASSERT_TRUE(instance);
        // Moving hands the reference on without releasing it twice.
        bridge::ObjectHandle moved = std::move(instance.Value());
        EXPECT_TRUE(instance.Value().IsNull());
        // The class references taken for the object's static calls have already gone back, and the
        // moved-from handle holds nothing, so three ids remain.
        EXPECT_EQ(fake->live.size(), 3u) << "class, object and the static instance";
    }
    // The handles were destroyed with the block above. Checking any earlier would still count
    // them.
    EXPECT_TRUE(fake->live.empty());
}

TEST_F(Bridge, ArgumentsKeepTheirKind) {
    auto cls = bridge::ClassHandle::Find("test.Thing");
    ASSERT_TRUE(cls);
    auto object = bridge::ObjectHandle::New("test.Thing");
    ASSERT_TRUE(object);
    const std::string text = "kept";
    // A null C string and an empty handle have different C++ types, but both must arrive as Null.
    const char* none = nullptr;
    bridge::ObjectHandle empty;
    ASSERT_TRUE(cls.Value().CallStatic(
        "Take", {"literal", text, std::string_view("view"), false, object.Value(), empty, none}));
    ASSERT_EQ(fake->taken.size(), 1u);
    // In C++ a pointer converts to bool more readily than to a string class, so a text literal
    // could silently turn into true. The expected list pins strings as strings and false as a
    // bool, and the object must carry the id its handle already holds.
    const std::vector<Value> expected = {std::string("literal"),
                                         std::string("kept"),
                                         std::string("view"),
                                         false,
                                         ObjectRef{object.Value().Ref().Id()},
                                         Null{},
                                         Null{}};
    EXPECT_EQ(fake->taken[0], expected);
}

TEST_F(Bridge, NullFieldsAndNullHandlesAreValuesNotCrashes) {
    auto cls = bridge::ClassHandle::Find("test.Thing");
    ASSERT_TRUE(cls);
    auto nothing = cls.Value().GetStaticObject("nothing");
    ASSERT_TRUE(nothing) << "a null field is a successful read";
    EXPECT_TRUE(nothing.Value().IsNull());
    EXPECT_EQ(nothing.Value().ToString(), "null");
    auto call = nothing.Value().CallStatic("Take");
    EXPECT_FALSE(call);
    // The message has to mention null, so the caller can tell a null handle from a missing method.
    EXPECT_NE(call.Error().find("null"), std::string::npos) << call.Error();
    EXPECT_FALSE(bridge::ClassHandle().CallStatic<bool>("Echo", {true}));
    EXPECT_FALSE(bridge::ClassHandle::Find("test.Missing"));
}

TEST_F(Bridge, WithoutABackendEveryStepFailsWithAReason) {
    // Undoes what SetUp installed, before any handle is made.
    bridge::SetBackend(nullptr);
    auto cls = bridge::ClassHandle::Find("test.Thing");
    ASSERT_FALSE(cls);
    EXPECT_EQ(cls.Error(), "no bridge backend is installed");
    EXPECT_FALSE(bridge::ObjectHandle::New("test.Thing"));
    auto proxy = std::make_shared<RecordingProxy>();
    EXPECT_FALSE(proxy->Register());
    EXPECT_FALSE(proxy->IsRegistered());
}

TEST_F(Bridge, HandlesReleaseIntoTheBackendTheyCameFrom) {
    auto object = bridge::ObjectHandle::New("test.Thing");
    ASSERT_TRUE(object);
    EXPECT_TRUE(object.Value().Ref().IsFromCurrentBackend());
    // Also numbers its references from 1 but has handed out none. A release sent to it by mistake
    // would erase nothing and trip the assertion in Release.
    auto other = std::make_shared<FakeBackend>();
    bridge::SetBackend(other);
    EXPECT_FALSE(object.Value().Ref().IsFromCurrentBackend());
    // The first backend is no longer installed but still answers its own handles.
    EXPECT_TRUE(object.Value().CallStatic("Take"));
    object.Value().Reset();
    EXPECT_TRUE(fake->live.empty());
    EXPECT_TRUE(other->live.empty());
}

TEST_F(Bridge, ProxyIsHeldWeaklyByTheOtherSide) {
    auto proxy = std::make_shared<RecordingProxy>();
    ASSERT_TRUE(proxy->Register());
    ASSERT_TRUE(proxy->Register()) << "a second registration does nothing";
    // Had the second Register reached NewProxy, two ids would be live here. The first id of a new
    // fake is 1, hence "proxy#1" below.
    EXPECT_EQ(fake->live.size(), 1u);
    EXPECT_EQ(proxy->Object().ToString(), "proxy#1");
    {
        // The lock gives a strong pointer, so it lives in its own block. If it were still held at
        // the reset below, the proxy would not expire.
        auto target = fake->proxy.lock();
        ASSERT_EQ(target, proxy);
        std::thread caller([&] { EXPECT_TRUE(target->Invoke("onPing", {})); });
        // The recorded calls have no lock, so the caller must finish before the test reads them.
        caller.join();
    }
    EXPECT_EQ(proxy->calls, std::vector<std::string>{"onPing"});
    proxy.reset();
    EXPECT_TRUE(fake->proxy.expired());
    EXPECT_TRUE(fake->live.empty()) << "the proxy's own reference goes with it";
}

// The backend is given a weak pointer to the proxy, and an object can only supply one for itself
// when a shared_ptr owns it. Registration must therefore fail with a message naming shared_ptr.
TEST_F(Bridge, ProxyOwnedOnlyByTheStackCantRegister) {
    RecordingProxy unowned;
    auto registered = unowned.Register();
    ASSERT_FALSE(registered);
    EXPECT_NE(registered.Error().find("shared_ptr"), std::string::npos) << registered.Error();
}

}  // namespace

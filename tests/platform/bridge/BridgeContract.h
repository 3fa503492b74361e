/*
 * Exercises a bridge backend from both directions: calls made into the contract class, and calls
 * that class makes back into a recording listener. The fixture starts a fresh Side for each test
 * and stops it afterwards, and its helpers fetch the class, its shared instance and a registered
 * listener. Calls return a Result holding a value or an error text, so most checks look at one or
 * the other. Callbacks may come on another thread, so the listener stores them under a lock and
 * tests read copies once enough have arrived. Reference counts taken before and after show whether
 * handles were given back.
 */
#pragma once

// What every bridge backend must do, as one suite instantiated for each backend (each test
// binary instantiates the backends it can run). A Side installs its backend with the test class
// com.addonshowcase.bridgetest.Contract and the interface ...Listener (Java: java/test/, desktop:
// ContractStandIn.h) and offers:
//   static constexpr bool kCallsFailOnceEnded;  // calls through old handles fail after
//   EndOtherSide void Start(); void Stop();                  // install, uninstall void
//   EndOtherSide();                        // uninstall and end what the backend talks to
//   std::size_t LiveReferences() const;

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ContractStandIn.h"
#include "platform/bridge/Backend.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/bridge/InterfaceProxy.h"
#include "platform/bridge/ObjectHandle.h"

namespace bridgetest {

using bridge::ClassHandle;
using bridge::ObjectHandle;
using bridge::Result;
using bridge::Value;

// Records each call of the Java-side listener: its values (objects by their text form, read
// during the call, when their reference is valid) and the thread it came on.
class ListenerProxy : public bridge::InterfaceProxy {
public:
    // An object argument appears in both lists: as a reference in values and as text in objects.
    // The texts are packed without gaps, so the arguments "text", true and an instance give three
    // values but one entry in objects.
    struct Call {
        std::string method;
        std::vector<Value> values;
        std::vector<std::string> objects;
        std::thread::id thread;
    };

    // With fails set, calls are still recorded, but each one then returns a failure to the caller.
    explicit ListenerProxy(bool fails = false)
        : InterfaceProxy(kListenerInterface), m_fails(fails) {}

    Result<void> Invoke(std::string_view method, std::span<const Value> args) override {
        // The arguments come as a span over the caller's storage, so they are copied to remain
        // readable after the call returns.
        Call call{std::string(method), {args.begin(), args.end()}, {}, std::this_thread::get_id()};
        for (const Value& arg : args) {
            if (const auto* ref = std::get_if<bridge::ObjectRef>(&arg))
                call.objects.push_back(bridge::GetBackend()->Describe(ref->id));
        }
        {
            // Held only for the push: describing objects calls into the backend, and doing that
            // under the lock could block other callers or a waiting test.
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
        }
        // Notified after the lock is released, so the woken test doesn't have to wait for it
        // again.
        m_changed.notify_all();
        if (m_fails)
            return Result<void>::Fail("the listener refuses " + std::string(method));
        return Result<void>::Ok();
    }
    std::string ToString() const override { return "ListenerProxy"; }

    // The calls so far, once there are at least `count` (or the time is up).
    std::vector<Call> WaitForCalls(size_t count) {
        // Returns a copy, since more calls may arrive on other threads while the test reads. When
        // the time runs out the list is shorter than asked for, so callers check its size before
        // indexing.
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_calls.size() >= count; });
        return m_calls;
    }

private:
    // Fixed at construction, so Invoke can read it on any thread without the lock, which m_calls
    // needs.
    const bool m_fails;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
};

// The Side is a member, so each test gets its own. Handles made in a test body are released before
// TearDown stops the backend.
template <class Side>
class BridgeContract : public ::testing::Test {
protected:
    void SetUp() override { side.Start(); }
    void TearDown() override { side.Stop(); }

    // Uses EXPECT because a helper that returns a value can't use ASSERT. On failure the test is
    // marked failed and goes on with an empty handle.
    ClassHandle Contract() {
        auto cls = ClassHandle::Find(kContractClass);
        EXPECT_TRUE(cls) << cls.Error();
        return cls ? std::move(cls.Value()) : ClassHandle();
    }
    // Each call gives a separate handle to the same object on the other side, which the identity
    // checks rely on.
    ObjectHandle Instance() {
        auto instance = Contract().GetStaticObject("instance");
        EXPECT_TRUE(instance) << instance.Error();
        return instance ? std::move(instance.Value()) : ObjectHandle();
    }
    // The returned pointer is what keeps the listener alive, since the other side holds it only
    // weakly. A caller that drops it loses the callbacks.
    std::shared_ptr<ListenerProxy> Listener(bool fails = false) {
        auto listener = std::make_shared<ListenerProxy>(fails);
        auto registered = listener->Register();
        EXPECT_TRUE(registered) << registered.Error();
        return listener;
    }

    Side side;
};

TYPED_TEST_SUITE_P(BridgeContract);

TYPED_TEST_P(BridgeContract, LooksUpClassesObjectsAndStaticFields) {
    ClassHandle contract = this->Contract();
    auto missing = ClassHandle::Find("com.addonshowcase.bridgetest.Missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error(), "class not found: com.addonshowcase.bridgetest.Missing");

    auto unnamed = ObjectHandle::New(kContractClass);
    ASSERT_TRUE(unnamed) << unnamed.Error();
    EXPECT_EQ(unnamed.Value().ToString(), "Contract unnamed");
    auto named = ObjectHandle::New(kContractClass, {"named"});
    ASSERT_TRUE(named) << named.Error();
    EXPECT_EQ(named.Value().ToString(), "Contract named");
    // No constructor takes a bool, so the lookup must fail, and the error names it the way the JVM
    // does, as <init>.
    auto badConstructor = ObjectHandle::New(kContractClass, {true});
    ASSERT_FALSE(badConstructor);
    EXPECT_NE(badConstructor.Error().find("Contract.<init>"), std::string::npos)
        << badConstructor.Error();

    ObjectHandle instance = this->Instance();
    EXPECT_EQ(instance.ToString(), "Contract instance");
    auto nothing = contract.GetStaticObject("nothing");
    ASSERT_TRUE(nothing) << nothing.Error();
    // A field that exists but holds null is a success with a null handle; a field that doesn't
    // exist, as below, is a failure.
    EXPECT_TRUE(nothing.Value().IsNull());
    auto absent = contract.GetStaticObject("absent");
    ASSERT_FALSE(absent);
    EXPECT_NE(absent.Error().find("absent"), std::string::npos) << absent.Error();
    // Static methods are reached through an object too.
    auto labelled = instance.CallStatic<bool>("IsLabelled", {instance, "instance"});
    ASSERT_TRUE(labelled) << labelled.Error();
    EXPECT_TRUE(labelled.Value());
}

TYPED_TEST_P(BridgeContract, CallsCarryEveryKindOfValueBothWays) {
    ClassHandle contract = this->Contract();
    for (bool flag : {true, false}) {
        auto echoed = contract.CallStatic<bool>("Echo", {flag});
        ASSERT_TRUE(echoed) << echoed.Error();
        EXPECT_EQ(echoed.Value(), flag);
    }
    // Without a type argument the call expects a void method.
    EXPECT_TRUE(contract.CallStatic("Nothing"));

    ObjectHandle instance = this->Instance();
    auto listener = this->Listener();
    ASSERT_TRUE(contract.CallStatic("Repeat", {*listener, "text", true, instance}));
    const char* noText = nullptr;
    // A null text pointer and an empty object handle must both arrive as Null, not as empty text
    // or a reference.
    ASSERT_TRUE(contract.CallStatic("Repeat", {*listener, noText, false, ObjectHandle()}));
    auto calls = listener->WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "onValues");
    ASSERT_EQ(calls[0].values.size(), 3u);
    EXPECT_EQ(calls[0].values[0], Value(std::string("text")));
    EXPECT_EQ(calls[0].values[1], Value(true));
    EXPECT_EQ(calls[0].objects, std::vector<std::string>{"Contract instance"});
    EXPECT_EQ(calls[1].values, (std::vector<Value>{bridge::Null{}, false, bridge::Null{}}));
    // The callback runs on the calling thread before CallStatic returns, so the wait above finds
    // both calls already there.
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id()) << "a call made inside a call";

    // Two handles of one object are the same object; another instance is not.
    ObjectHandle again = this->Instance();
    // A second object of the same class, so that a comparison by class rather than by identity
    // would be caught.
    auto other = ObjectHandle::New(kContractClass);
    ASSERT_TRUE(other);
    auto same = contract.CallStatic<bool>("Same", {instance, again});
    ASSERT_TRUE(same) << same.Error();
    EXPECT_TRUE(same.Value());
    EXPECT_FALSE(contract.CallStatic<bool>("Same", {instance, other.Value()}).Value());
}

TYPED_TEST_P(BridgeContract, MismatchedCallsFailNamingTheMethodAndLeaveTheBridgeUsable) {
    ClassHandle contract = this->Contract();
    ObjectHandle instance = this->Instance();
    // Folds a bool result into a void one, keeping only success or the error text, so that one
    // table can hold both kinds.
    auto asVoid = [](Result<bool> r) {
        return r ? Result<void>::Ok() : Result<void>::Fail(r.Error());
    };
    struct Case {
        Result<void> result;
        const char* names;
    };
    // All nine calls run while this table is built, one failure straight after another, before any
    // result is checked. They cover a wrong argument count, wrong argument types, a wrong return
    // type and an unknown name.
    const Case cases[] = {
        {asVoid(contract.CallStatic<bool>("Echo")), "Contract.Echo"},
        {asVoid(contract.CallStatic<bool>("Echo", {true, true})), "Contract.Echo"},
        {asVoid(contract.CallStatic<bool>("Echo", {"true"})), "Contract.Echo"},
        {contract.CallStatic("Echo", {true}), "called for void"},
        {asVoid(contract.CallStatic<bool>("Nothing")), "called for bool"},
        {contract.CallStatic("Missing"), "Contract.Missing: no such static method"},
        {asVoid(contract.CallStatic<bool>("IsLabelled", {true, "instance"})),
         "Contract.IsLabelled"},
        {asVoid(contract.CallStatic<bool>("IsLabelled", {instance, instance})),
         "Contract.IsLabelled"},
        {asVoid(contract.CallStatic<bool>("Same", {"a", "b"})), "Contract.Same"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.result) << c.names;
        EXPECT_NE(c.result.Error().find(c.names), std::string::npos) << c.result.Error();
    }
    // The same method with proper arguments must still work after all those failures.
    auto echoed = contract.CallStatic<bool>("Echo", {true});
    ASSERT_TRUE(echoed) << echoed.Error();
    EXPECT_TRUE(echoed.Value());
}

TYPED_TEST_P(BridgeContract, ExceptionsBecomeFailuresWithTheirText) {
    ClassHandle contract = this->Contract();
    // Repeated because an exception left behind by one round would show up in the calls of the
    // next.
    for (int i = 0; i < 3; ++i) {
        // The escaped bytes are a single UTF-8 character outside ASCII, so the message must
        // survive conversion in both directions.
        auto failed = contract.CallStatic("Fail", {"boom \xE2\x9C\x93"});
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.Error().find("Contract.Fail"), std::string::npos) << failed.Error();
        EXPECT_NE(failed.Error().find("boom \xE2\x9C\x93"), std::string::npos) << failed.Error();
        auto failedBool = contract.CallStatic<bool>("FailBool", {"bang"});
        ASSERT_FALSE(failedBool);
        EXPECT_NE(failedBool.Error().find("bang"), std::string::npos) << failedBool.Error();
        // Nothing is left pending: the next call goes through.
        EXPECT_TRUE(contract.CallStatic<bool>("Echo", {true}).Value());
    }
    // A proxy's own failure reaches the other side's caller.
    auto refusing = this->Listener(/*fails=*/true);
    auto caught = contract.CallStatic<bool>("CallCatching", {*refusing});
    ASSERT_TRUE(caught) << caught.Error();
    // The outer call itself succeeds: the contract class catches the listener's failure and
    // reports it as false. The willing listener below gives true, which shows that the result
    // depends on the listener.
    EXPECT_FALSE(caught.Value());
    auto willing = this->Listener();
    EXPECT_TRUE(contract.CallStatic<bool>("CallCatching", {*willing}).Value());
}

TYPED_TEST_P(BridgeContract, AProxyIsCalledOnTheOtherSidesThreadAndHeldOnlyWeakly) {
    ClassHandle contract = this->Contract();
    auto listener = this->Listener();
    // The text is asked for through the handle of the registered proxy, and the answer comes from
    // this side's ToString.
    EXPECT_EQ(listener->Object().ToString(), "ListenerProxy");
    ASSERT_TRUE(contract.CallStatic("CallFromNewThread", {*listener, "from afar"}));
    // The callback comes on a thread of its own, so CallFromNewThread may return before it has
    // arrived.
    auto calls = listener->WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "onText");
    EXPECT_EQ(calls[0].values, std::vector<Value>{std::string("from afar")});
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());

    // The other side keeps the proxy; once ours is gone, its calls fail there, not here.
    ASSERT_TRUE(contract.CallStatic("Keep", {*listener}));
    // Checked while the listener is alive, so that the later false can only come from its being
    // gone.
    EXPECT_TRUE(contract.CallStatic<bool>("CallKeptCatching").Value());
    // The caller's thread may still be returning from its call, holding the proxy until then.
    std::weak_ptr<ListenerProxy> gone = listener;
    listener.reset();
    // Allows 10000 sleeps of at least 1 ms each, about 10 seconds or more, and stops as soon as
    // the last owner lets go.
    for (int i = 0; i < 10000 && !gone.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(gone.expired());
    auto afterwards = contract.CallStatic<bool>("CallKeptCatching");
    ASSERT_TRUE(afterwards) << afterwards.Error();
    // The call into the other side still works; only the callback to the vanished listener fails,
    // and it is caught there.
    EXPECT_FALSE(afterwards.Value());
    ASSERT_TRUE(contract.CallStatic("Keep", {nullptr}));
}

TYPED_TEST_P(BridgeContract, TextKeepsEmojiAndNulBothWays) {
    ClassHandle contract = this->Contract();
    const char* none = nullptr;
    struct Case {
        bridge::Arg text;
        const char* which;
        bool matches;
    };
    // The last two rows must not match. They catch a comparison that accepts anything, or one that
    // stops at the first NUL. The explicit length of 3 keeps the NUL and the "b", which a plain
    // literal would lose.
    const Case cases[] = {
        {kEmojiText, "emoji", true},
        {kNulText, "nul", true},
        {kRussianText, "russian", true},
        {"", "empty", true},
        {none, "null", true},
        {std::string("a"), "nul", false},
        {std::string("a\0b", 3), "nul", false},
    };
    for (const Case& c : cases) {
        auto matched = contract.CallStatic<bool>("Matches", {c.text, c.which});
        ASSERT_TRUE(matched) << c.which << ": " << matched.Error();
        EXPECT_EQ(matched.Value(), c.matches) << c.which;
    }
    // Now the other direction: the text starts on the other side and must arrive here unchanged,
    // including whatever follows a NUL.
    auto listener = this->Listener();
    ASSERT_TRUE(contract.CallStatic("Send", {*listener, "emoji"}));
    ASSERT_TRUE(contract.CallStatic("Send", {*listener, "nul"}));
    auto calls = listener->WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].values, std::vector<Value>{kEmojiText});
    EXPECT_EQ(calls[1].values, std::vector<Value>{kNulText});
}

TYPED_TEST_P(BridgeContract, ThreadsThatNeverUsedTheBridgeCanUseAndReleaseEverything) {
    // Taken before the shared instance is fetched, so that its reference must be given back as
    // well.
    const size_t before = this->side.LiveReferences();
    ObjectHandle instance = this->Instance();
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while threads run. The rest is
        // captured by reference, which holds because all threads are joined before those variables
        // go.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                auto cls = ClassHandle::Find(kContractClass);
                // A failed lookup only leaves the total short of 100, so it still fails the test.
                if (!cls)
                    continue;
                // Threads with neighbouring numbers send opposite flags in the same round, so a
                // result that reached the wrong thread could be noticed.
                const bool flag = (i + t) % 2 == 0;
                auto echoed = cls.Value().CallStatic<bool>("Echo", {flag});
                auto labelled = cls.Value().CallStatic<bool>("IsLabelled", {instance, "instance"});
                if (echoed && echoed.Value() == flag && labelled && labelled.Value())
                    ++good;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Four threads of 25 rounds each: every one must have got both answers right.
    EXPECT_EQ(good.load(), 100);
    // A handle made here is given back on another thread.
    std::thread([&] { instance.Reset(); }).join();
    EXPECT_EQ(this->side.LiveReferences(), before);
}

TYPED_TEST_P(BridgeContract, EveryReferenceIsGivenBackAlsoAfterFailures) {
    // The baseline is whatever the started Side already holds, so the test compares against it
    // rather than against zero.
    const size_t before = this->side.LiveReferences();
    {
        ClassHandle contract = this->Contract();
        ObjectHandle instance = this->Instance();
        auto listener = this->Listener();
        EXPECT_FALSE(contract.CallStatic("Fail", {"x"}));
        EXPECT_FALSE(instance.CallStatic("Missing"));
        EXPECT_FALSE(ObjectHandle::New(kContractClass, {true}));
        EXPECT_TRUE(contract.CallStatic("Repeat", {*listener, "t", true, instance}));
        EXPECT_TRUE(contract.GetStaticObject("nothing"));
        // Shows that live handles do raise the count; otherwise the equality after the scope could
        // pass without proving anything.
        EXPECT_GT(this->side.LiveReferences(), before);
    }
    EXPECT_EQ(this->side.LiveReferences(), before);
}

// Old handles are released in a child process, the instance on a thread of its own. The child must
// exit with 0 and report no references left. It leaves through std::exit, so TearDown runs only in
// the parent, whose own Side was never ended.
TYPED_TEST_P(BridgeContract, ReleasesAfterTheOtherSideEndedAreHarmless) {
    // This style starts the test binary again for the child instead of only forking, which matters
    // when the backend may have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a process of its own: a Java VM that has ended can't be started again.
    EXPECT_EXIT(
        {
            ClassHandle contract = this->Contract();
            ObjectHandle instance = this->Instance();
            auto listener = this->Listener();
            this->side.EndOtherSide();
            auto late = contract.CallStatic<bool>("Echo", {true});
            if (TypeParam::kCallsFailOnceEnded == late.IsOk()) {
                // Reached when the outcome is the opposite of what the Side declares, in either
                // direction: a call that worked where it should fail, or failed where it should
                // work.
                std::fprintf(stderr, "a call after the end %s\n", late ? "worked" : "failed");
                std::exit(3);
            }
            if (ClassHandle::Find(kContractClass)) {
                // New lookups must fail for every Side, even one whose old handles go on working.
                // The separate exit code tells this case from the one above.
                std::fputs("a lookup after the end worked\n", stderr);
                std::exit(4);
            }
            (void)instance.ToString();
            std::thread([&] { instance.Reset(); }).join();
            contract.Reset();
            listener.reset();
            std::fprintf(stderr, "released, %zu left\n", this->side.LiveReferences());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "released, 0 left");
}

// GoogleTest checks this list against the tests defined above, so a new TYPED_TEST_P must be added
// here too. Registering runs nothing until a binary instantiates the suite with its Side types.
REGISTER_TYPED_TEST_SUITE_P(
    BridgeContract, LooksUpClassesObjectsAndStaticFields, CallsCarryEveryKindOfValueBothWays,
    MismatchedCallsFailNamingTheMethodAndLeaveTheBridgeUsable,
    ExceptionsBecomeFailuresWithTheirText, AProxyIsCalledOnTheOtherSidesThreadAndHeldOnlyWeakly,
    TextKeepsEmojiAndNulBothWays, ThreadsThatNeverUsedTheBridgeCanUseAndReleaseEverything,
    EveryReferenceIsGivenBackAlsoAfterFailures, ReleasesAfterTheOtherSideEndedAreHarmless);

}  // namespace bridgetest

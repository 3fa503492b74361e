/*
 * Drives the JNI backend against a real Java VM, through the bridge's class and proxy handles and,
 * where the VM itself is the subject, through raw JNI. The fixture builds a new backend on the
 * process's shared VM for each test, installs it as the bridge's backend and looks up the contract
 * class. The tests then call static Java methods and compare answers or error texts: how overloads
 * are chosen, why calls are refused, how text is converted and which loader finds the app's
 * classes.
 */
#include "backends/jni/JniBackend.h"

#include <gtest/gtest.h>

#include <thread>

#include "JvmTestSupport.h"
#include "backends/jni/JavaVm.h"
#include "backends/jni/VmLink.h"
#include "platform/bridge/BridgeContract.h"

namespace {

using bridge::ClassHandle;
using bridge::Result;
using bridgetest::kContractClass;

class JniBackendTest : public ::testing::Test {
protected:
    // The order matters: the backend is built from the VM's link and class loader, and
    // ClassHandle::Find goes through the backend just installed. A failed ASSERT returns from
    // SetUp; GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override {
        vm = jnitest::SharedVm();
        ASSERT_TRUE(vm);
        auto made = jni::JniBackend::Create(vm->Link(), vm->ClassLoader());
        ASSERT_TRUE(made) << made.Error();
        backend = made.Value();
        bridge::SetBackend(backend);
        auto cls = ClassHandle::Find(kContractClass);
        ASSERT_TRUE(cls) << cls.Error();
        contract = std::move(cls.Value());
    }
    // Uninstalls the backend while the fixture still holds it, before the members are destroyed.
    void TearDown() override { bridge::SetBackend(nullptr); }

    std::shared_ptr<bridgetest::ListenerProxy> Listener() {
        auto listener = std::make_shared<bridgetest::ListenerProxy>();
        EXPECT_TRUE(listener->Register());
        return listener;
    }

    // Declared first, so destroyed last: the contract handle, the backend and the VM reference are
    // released before the message check runs, and what the VM prints meanwhile still fails the
    // test.
    jnitest::VmMessagesCheck messages;
    std::shared_ptr<jni::JavaVm> vm;
    std::shared_ptr<jni::JniBackend> backend;
    ClassHandle contract;
};

// Drops the value and keeps the error, so calls that return bool and calls that return nothing fit
// in one table of failures.
Result<void> AsVoid(const Result<bool>& r) {
    return r ? Result<void>::Ok() : Result<void>::Fail(r.Error());
}

TEST_F(JniBackendTest, OverloadsResolveByTheKindsOfTheValues) {
    // The answer tells which overload ran: Kind(String) says true and Kind(boolean) false. A
    // literal that arrived as a bool would show up here as false.
    auto text = contract.CallStatic<bool>("Kind", {"a string"});
    ASSERT_TRUE(text) << text.Error();
    EXPECT_TRUE(text.Value()) << "Kind(String)";
    auto flag = contract.CallStatic<bool>("Kind", {true});
    ASSERT_TRUE(flag) << flag.Error();
    EXPECT_FALSE(flag.Value()) << "Kind(boolean)";

    // Null and objects fit every reference type, so two overloads on them can't be told apart.
    auto listener = Listener();
    // Both calls are made before the loop body first runs; the loop then demands the same error of
    // each, naming both candidate signatures.
    for (const Result<void>& ambiguous :
         {contract.CallStatic("Either", {nullptr}), contract.CallStatic("Either", {*listener})}) {
        ASSERT_FALSE(ambiguous);
        EXPECT_NE(ambiguous.Error().find("Contract.Either: ambiguous: "), std::string::npos)
            << ambiguous.Error();
        EXPECT_NE(ambiguous.Error().find("(com.addonshowcase.bridgetest.Listener)"),
                  std::string::npos)
            << ambiguous.Error();
        EXPECT_NE(ambiguous.Error().find("(com.addonshowcase.bridgetest.Contract)"),
                  std::string::npos)
            << ambiguous.Error();
    }
}

TEST_F(JniBackendTest, WhatTheBridgeCantReachFailsWithTheReason) {
    auto listener = Listener();
    struct Case {
        Result<void> result;
        const char* reason;
    };
    // The calls run while this table is being built, so the loop below only inspects stored
    // results. The last row differs from the others: its call does reach Java, and the exception
    // thrown there comes back as the error text.
    const Case cases[] = {
        {AsVoid(contract.CallStatic<bool>("Count")),
         "Contract.Count: returns int, called for bool"},
        {contract.CallStatic("InstanceOnly"), "Contract.InstanceOnly: is not static"},
        {contract.CallStatic("Kind", {false, false}), "Contract.Kind: takes "},
        {AsVoid(contract.CallStatic<bool>("IsLabelled", {*listener, "x"})),
         "Contract.IsLabelled: argument 1 must be com.addonshowcase.bridgetest.Contract, given "},
        {AsVoid(contract.CallStatic<bool>("Matches", {"x", "unknown"})),
         "java.lang.IllegalArgumentException: no text named unknown"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.result) << c.reason;
        EXPECT_NE(c.result.Error().find(c.reason), std::string::npos) << c.result.Error();
    }
    // The overloads there are, in whatever order reflection lists them.
    auto kind = contract.CallStatic("Kind", {false, false});
    for (const char* part : {"(java.lang.String)", " or ", "(boolean)", ", given (bool, bool)"})
        EXPECT_NE(kind.Error().find(part), std::string::npos) << kind.Error();

    auto primitive = contract.GetStaticObject("count");
    ASSERT_FALSE(primitive);
    EXPECT_NE(primitive.Error().find("no static object field count"), std::string::npos);
    auto failing = ClassHandle::Find("com.addonshowcase.bridgetest.Uninitializable");
    ASSERT_FALSE(failing);
    EXPECT_NE(failing.Error().find("refuses to load"), std::string::npos) << failing.Error();

    // A proxy for an ordinary class instead of an interface. Register has to refuse it, so Invoke
    // exists only to make the class concrete.
    class NotAnInterface : public bridge::InterfaceProxy {
    public:
        NotAnInterface() : InterfaceProxy(kContractClass) {}
        Result<void> Invoke(std::string_view, std::span<const bridge::Value>) override {
            return Result<void>::Ok();
        }
        std::string ToString() const override { return "?"; }
    };
    auto wrong = std::make_shared<NotAnInterface>();
    auto registered = wrong->Register();
    ASSERT_FALSE(registered);
    EXPECT_NE(registered.Error().find("is not an interface"), std::string::npos);
}

TEST_F(JniBackendTest, AProxyAnswersObjectsMethodsItself) {
    auto listener = Listener();
    auto other = Listener();
    auto behaves = contract.CallStatic<bool>("BehavesAsObject", {*listener, *other});
    ASSERT_TRUE(behaves) << behaves.Error();
    EXPECT_TRUE(behaves.Value());
    EXPECT_TRUE(listener->WaitForCalls(0).empty()) << "none of them reached the app";
}

TEST_F(JniBackendTest, MalformedTextIsReplacedNotMangled) {
    auto listener = Listener();
    ASSERT_TRUE(contract.CallStatic("Send", {*listener, "lone surrogate"}));
    // The literal is split because a hex escape takes every hex digit that follows: written as one
    // piece, the b would become part of the escape after \xFF.
    ASSERT_TRUE(contract.CallStatic("Repeat", {*listener,
                                               "a\xFF"
                                               "b",
                                               false, nullptr}));
    auto calls = listener->WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    // Java's lone surrogate arrives as U+FFFD, which is EF BF BD in UTF-8; the bad byte sent the
    // other way comes back as the same three bytes.
    EXPECT_EQ(calls[0].values, std::vector<bridge::Value>{std::string("x\xEF\xBF\xBDy")});
    EXPECT_EQ(calls[1].values.at(0), bridge::Value(std::string("a\xEF\xBF\xBD"
                                                               "b")));
}

// The premise of the cached loader: like a phone's, this VM's own lookups on a native thread see
// only the system classes, so the backend's lookups work there only through the app's loader.
TEST_F(JniBackendTest, AppClassesAreFoundOnNativeThreadsOnlyThroughTheAppsLoader) {
    // Both flags start at the value that fails the test. The ASSERT in the thread leaves only the
    // lambda, so an early return there can't pass for success.
    bool ownLookupFound = true;
    bool backendFound = false;
    std::thread([&] {
        {
            jni::EnvScope scope(vm->Link());
            ASSERT_TRUE(scope) << scope.Error();
            jclass found = scope.Env()->FindClass("com/addonshowcase/bridgetest/Contract");
            ownLookupFound = found != nullptr;
            // A failed FindClass leaves an exception pending, and most JNI calls are not allowed
            // until it is cleared.
            scope.Env()->ExceptionClear();
        }
        auto cls = ClassHandle::Find(kContractClass);
        backendFound = cls && cls.Value().CallStatic<bool>("Echo", {true}).Value();
    }).join();
    EXPECT_FALSE(ownLookupFound);
    EXPECT_TRUE(backendFound);
}

TEST_F(JniBackendTest, ALoaderWithoutTheAppsClassesIsRefused) {
    jobject systemLoader = nullptr;
    {
        jni::EnvScope scope(vm->Link());
        ASSERT_TRUE(scope);
        JNIEnv* env = scope.Env();
        jclass loaderClass = env->FindClass("java/lang/ClassLoader");
        jmethodID get = env->GetStaticMethodID(loaderClass, "getSystemClassLoader",
                                               "()Ljava/lang/ClassLoader;");
        jobject local = env->CallStaticObjectMethod(loaderClass, get);
        ASSERT_FALSE(env->ExceptionCheck());
        // A local reference is tied to its thread and native frame, so the loader is turned into a
        // global one to be usable after this scope ends.
        systemLoader = env->NewGlobalRef(local);
    }
    auto made = jni::JniBackend::Create(vm->Link(), systemLoader);
    ASSERT_FALSE(made);
    EXPECT_NE(made.Error().find("the app's Java classes are missing"), std::string::npos)
        << made.Error();
    // Global references are not freed by leaving a scope; this one needs an explicit delete, and
    // that needs an env again.
    jni::EnvScope scope(vm->Link());
    scope.Env()->DeleteGlobalRef(systemLoader);
}

TEST(JavaVm, StartsOncePerProcessAndSaysWhyNot) {
    struct Case {
        jni::JavaVmOptions options;
        const char* reason;
    };
    // Each row lists the jars, the VM's flags and the VM library to load. The second row names a
    // real jar, so that the library is what fails.
    const Case cases[] = {
        {{{"/nonexistent/app.jar"}, {}, {}},
         "the app's Java classes are missing: /nonexistent/app.jar"},
        {{{ADDON_JAR}, {}, "/nonexistent/libjvm.so"}, "the Java VM can't be loaded: "},
    };
    for (const Case& c : cases) {
        auto started = jni::JavaVm::Start(c.options);
        ASSERT_FALSE(started) << c.reason;
        EXPECT_NE(started.Error().find(c.reason), std::string::npos) << started.Error();
    }
    // Makes sure a VM is running, so the next Start is refused for that reason even when this test
    // runs alone.
    ASSERT_TRUE(jnitest::SharedVm());
    auto second = jni::JavaVm::Start({{ADDON_JAR}, {}, {}});
    ASSERT_FALSE(second);
    EXPECT_NE(second.Error().find("HotSpot allows one"), std::string::npos) << second.Error();
}

}  // namespace

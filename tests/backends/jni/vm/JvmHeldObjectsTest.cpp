// What the Java VM itself still holds after the bridge lets go, counted by the VM (its tool
// interface walks the heap after a full collection), not by the backend's own table: a release
// that forgets the VM's global reference keeps the object alive however empty the table is.

#include <gtest/gtest.h>
#include <jvmti.h>

#include <optional>
#include <string>
#include <vector>

#include "JvmTestSupport.h"
#include "backends/jni/JavaVm.h"
#include "backends/jni/JniBackend.h"
#include "backends/jni/VmLink.h"
#include "platform/bridge/BridgeContract.h"

namespace {

using bridge::ObjectHandle;
using bridgetest::kContractClass;

class JvmHeldObjects : public ::testing::Test {
protected:
    void SetUp() override {
        vm = jnitest::SharedVm();
        ASSERT_TRUE(vm);
        auto made = jni::JniBackend::Create(vm->Link(), vm->ClassLoader());
        ASSERT_TRUE(made) << made.Error();
        backend = made.Value();
        bridge::SetBackend(backend);
        ASSERT_EQ(vm->Link()->Vm()->GetEnv(reinterpret_cast<void**>(&jvmti), JVMTI_VERSION_1_2),
                  JNI_OK);
        jvmtiCapabilities wanted{};
        wanted.can_tag_objects = 1;
        ASSERT_EQ(jvmti->AddCapabilities(&wanted), JVMTI_ERROR_NONE);
        contractClass = LoadClass(kContractClass);
        ASSERT_NE(contractClass, nullptr);
    }
    void TearDown() override {
        bridge::SetBackend(nullptr);
        backend.reset();
        if (contractClass) {
            jni::EnvScope scope(vm->Link());
            if (scope)
                scope.Env()->DeleteGlobalRef(contractClass);
        }
        if (jvmti)
            jvmti->DisposeEnvironment();
    }

    // A global reference to the class, through the loader the app's classes come from.
    jclass LoadClass(const char* dotted) {
        jni::EnvScope scope(vm->Link());
        if (!scope)
            return nullptr;
        JNIEnv* env = scope.Env();
        jclass loaderClass = env->GetObjectClass(vm->ClassLoader());
        jmethodID loadClass =
            env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        jstring name = env->NewStringUTF(dotted);
        jobject cls = env->CallObjectMethod(vm->ClassLoader(), loadClass, name);
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            return nullptr;
        }
        auto global = static_cast<jclass>(env->NewGlobalRef(cls));
        env->DeleteLocalRef(cls);
        env->DeleteLocalRef(name);
        env->DeleteLocalRef(loaderClass);
        return global;
    }

    // The Contract objects alive in the VM after a full collection.
    int LiveContracts() {
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(jvmti->ForceGarbageCollection(), JVMTI_ERROR_NONE);
        jvmtiHeapCallbacks callbacks{};
        callbacks.heap_iteration_callback = [](jlong, jlong, jlong*, jint, void* count) -> jint {
            ++*static_cast<int*>(count);
            return 0;
        };
        int count = 0;
        EXPECT_EQ(jvmti->IterateThroughHeap(0, contractClass, &callbacks, &count),
                  JVMTI_ERROR_NONE);
        return count;
    }

    jnitest::VmMessagesCheck messages;
    std::shared_ptr<jni::JavaVm> vm;
    std::shared_ptr<jni::JniBackend> backend;
    jvmtiEnv* jvmti = nullptr;
    jclass contractClass = nullptr;
};

// Each way the bridge comes to hold a Java object: made by the app, or lent to the app for one
// call from Java. While a handle lives the VM keeps the object; once it is gone, so is the object.
TEST_F(JvmHeldObjects, AnObjectTheBridgeLetsGoOfIsCollected) {
    constexpr int kObjects = 8;
    // The class's own static instance among them once it is initialised.
    {
        auto cls = bridge::ClassHandle::Find(kContractClass);
        ASSERT_TRUE(cls) << cls.Error();
        ASSERT_TRUE(cls.Value().GetStaticObject("instance"));
    }
    const int before = LiveContracts();
    const struct {
        const char* name;
        bool lent;  // also handed to Java and back through a listener
    } cases[] = {{"made through the bridge", false}, {"also lent to a listener", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto listener = std::make_shared<bridgetest::ListenerProxy>();
        ASSERT_TRUE(listener->Register());
        auto contract = bridge::ClassHandle::Find(kContractClass);
        ASSERT_TRUE(contract) << contract.Error();
        {
            std::vector<ObjectHandle> held;
            for (int i = 0; i < kObjects; ++i) {
                auto made = ObjectHandle::New(kContractClass, {"held " + std::to_string(i)});
                ASSERT_TRUE(made) << made.Error();
                held.push_back(std::move(made.Value()));
                if (c.lent) {
                    auto repeated =
                        contract.Value().CallStatic("Repeat", {*listener, "t", true, held.back()});
                    ASSERT_TRUE(repeated) << repeated.Error();
                }
            }
            if (c.lent) {
                ASSERT_EQ(listener->WaitForCalls(kObjects).size(), static_cast<size_t>(kObjects));
            }
            EXPECT_EQ(LiveContracts(), before + kObjects) << "held while the handles live";
        }
        EXPECT_EQ(LiveContracts(), before) << "the VM keeps nothing the bridge let go of";
    }
}

}  // namespace

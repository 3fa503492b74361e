#pragma once

// The Java VM of a desktop run (on a phone the VM comes from JNI_OnLoad instead). Supports:
//  - loading the JDK's libjvm at run time, so runs without Java never load it;
//  - the app's classes in a class loader of their own over the given jars, as on a phone, so
//    only lookups through that loader find them;
//  - the VM's messages (its warnings, -Xcheck:jni's findings) in the app's log;
//  - one VM per process: HotSpot can't start a second one, nor one after the first has ended.

#include <jni.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bridge/BridgeResult.h"

namespace jni {

class VmLink;

struct JavaVmOptions {
    // The jars the app's class loader reads, the app's own first.
    std::vector<std::filesystem::path> classPath;
    // More VM options, e.g. "-Xcheck:jni".
    std::vector<std::string> vmOptions;
    // The JDK's libjvm; empty: the one the build found, else $JAVA_HOME's.
    std::filesystem::path library;
};

class JavaVm {
public:
    // Starts the VM on the calling thread, which stays attached to it. Call it before other
    // threads read the environment: under a locale that isn't UTF-8 it is changed meanwhile.
    static bridge::Result<std::shared_ptr<JavaVm>> Start(const JavaVmOptions& options);
    // Waits for calls in flight, refuses new ones and destroys the VM. Java threads still running
    // must be daemons (the stand-ins' are), or this waits for them.
    ~JavaVm();
    JavaVm(const JavaVm&) = delete;
    JavaVm& operator=(const JavaVm&) = delete;

    const std::shared_ptr<VmLink>& Link() const { return m_link; }
    // A global reference to the loader over the class path.
    jobject ClassLoader() const { return m_loader; }
    // The VM's java.version.
    const std::string& Version() const { return m_version; }

    // Every line the VM has printed in this process.
    static std::vector<std::string> Messages();

private:
    JavaVm(std::shared_ptr<VmLink> link, jobject loader, std::string version);

    std::shared_ptr<VmLink> m_link;
    jobject m_loader;
    std::string m_version;
};

}  // namespace jni

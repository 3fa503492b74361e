#pragma once

// The Android side of the app on the desktop, in Java: installs the JNI backend over a running
// Java VM whose class path holds the app's jar, with the Java stand-ins of the plugin and the
// phone's file viewer behind the app's own Java classes (content opener, player class, proxy
// handler). The game is the desktop bridge's C++ stand-in, which the Java side reaches through
// natives of its Host class: both bridges import add-ons through the one importer. The Java
// stand-ins keep what the bridge carries: the plugin's own thread, its answers through the
// callback proxy from that thread, and their log lines; see java/desktop/.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/desktop/DesktopBridge.h"
#include "platform/bridge/BridgeResult.h"

namespace jni {

class JavaVm;
class JniBackend;

// Keeps the backend installed for its lifetime, and the VM alive. Its destructor uninstalls the
// backend (if it is still the installed one) and stops the stand-ins' thread: a running import
// finishes, queued ones are dropped unanswered. Handles made meanwhile stay valid; once the VM
// has ended their calls fail and their release does nothing.
class JniBridge {
public:
    static bridge::Result<std::unique_ptr<JniBridge>> Start(
        std::shared_ptr<JavaVm> vm, const desktop::DesktopBridgeOptions& options);
    ~JniBridge();
    JniBridge(const JniBridge&) = delete;
    JniBridge& operator=(const JniBridge&) = delete;

    const std::filesystem::path& MinecraftDir() const;
    void SetNoMinecraft(bool noMinecraft);
    void SetInstalledApps(std::vector<std::string> packages);

    // What the app asked of the stand-ins, in order.
    std::vector<desktop::ApplyModCall> ApplyModCalls() const;
    std::vector<std::string> OpenContentCalls() const;
    std::vector<std::string> LaunchedApps() const;

    // True once every import asked for has ended and its answer has been handed to the proxy.
    bool WaitUntilIdle(std::chrono::milliseconds limit = std::chrono::seconds(10));

    JniBackend& Backend() const { return *m_backend; }
    const JavaVm& Vm() const { return *m_vm; }

private:
    struct Recorded {
        std::vector<desktop::ApplyModCall> applyMod;
        std::vector<std::string> opened;
        std::vector<std::string> launched;
    };
    JniBridge(std::shared_ptr<JavaVm> vm, std::shared_ptr<JniBackend> backend,
              std::shared_ptr<desktop::GameStandIn> game);
    Recorded Report() const;

    std::shared_ptr<JavaVm> m_vm;
    std::shared_ptr<JniBackend> m_backend;
    std::shared_ptr<desktop::GameStandIn> m_game;
};

}  // namespace jni

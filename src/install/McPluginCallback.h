#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/bridge/InterfaceProxy.h"

// The object the platform plugin calls back when an "ApplyMod" has ended. The plugin calls from a
// thread of its own; the proxy hands each call to the main-thread queue, so the log line and the
// action run on the main thread, in a later frame.
class McPluginCallback final : public bridge::InterfaceProxy {
    struct Key {};

public:
    static constexpr std::string_view kInterfaceName = "com.mcpe.mcplugin.McPluginCallback";

    // A proxy with both actions set to the shared no-op actions, registered with the bridge.
    // A failed registration is logged; the proxy then passes as null.
    static std::shared_ptr<McPluginCallback> Create();
    explicit McPluginCallback(Key);

    // Set and read on the main thread only.
    std::function<void()> OnOperationSuccess;
    std::function<void(const std::string&)> OnOperationError;

    // What the plugin's calls come to, on the main thread.
    void onSuccess();
    void onError(const std::string& errorMessage);

    // On the plugin's thread: checks the call and queues it for the main thread.
    bridge::Result<void> Invoke(std::string_view method,
                                std::span<const bridge::Value> args) override;
    std::string ToString() const override { return "McPluginCallback"; }
};

/*
 * Turns calls that arrive by method name into one of two replaceable actions. Invoke checks the
 * name and arguments on the calling thread and posts the matching handler to the main-thread
 * queue, where onSuccess or onError logs and runs its action. Invoke needs a proxy owned by a
 * shared_ptr, which is how Create makes it.
 */
#include "install/McPluginCallback.h"

#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"

namespace {

const std::function<void()>& NoOpSuccess() {
    static const std::function<void()> action = [] {};
    return action;
}

const std::function<void(const std::string&)>& NoOpError() {
    static const std::function<void(const std::string&)> action = [](const std::string&) {};
    return action;
}

}  // namespace

McPluginCallback::McPluginCallback(Key)
    : InterfaceProxy(std::string(kInterfaceName)),
      OnOperationSuccess(NoOpSuccess()),
      OnOperationError(NoOpError()) {}

std::shared_ptr<McPluginCallback> McPluginCallback::Create() {
    auto proxy = std::make_shared<McPluginCallback>(Key{});
    if (auto registered = proxy->Register(); !registered) {
        engine::Log::Error("McPluginCallback can't be registered: " + registered.Error());
    }
    return proxy;
}

void McPluginCallback::onSuccess() {
    engine::Log::Info("MinecraftCallback onSuccess");
    // The action may have been replaced with an empty function after Create, and calling that
    // would throw std::bad_function_call.
    if (OnOperationSuccess)
        OnOperationSuccess();
}

void McPluginCallback::onError(const std::string& errorMessage) {
    engine::Log::Info("MinecraftCallback onError: " + errorMessage);
    if (OnOperationError)
        OnOperationError(errorMessage);
}

bridge::Result<void> McPluginCallback::Invoke(std::string_view method,
                                              std::span<const bridge::Value> args) {
    // Only the weak reference crosses to the main thread: a proxy dropped meanwhile is skipped.
    std::weak_ptr<McPluginCallback> self =
        std::static_pointer_cast<McPluginCallback>(shared_from_this());
    // Ok here means the call was queued, not that the action has run.
    if (method == "onSuccess" && args.empty()) {
        engine::MainThreadQueue::Post([self] {
            if (auto proxy = self.lock())
                proxy->onSuccess();
        });
        return bridge::Result<void>::Ok();
    }
    if (method == "onError" && args.size() == 1) {
        // A null message from the other side reads as an empty one.
        std::string message;
        // With the single argument "disk full" the message is that text; with null it stays empty
        // and the error is still posted; another kind of value fails here and queues nothing.
        if (const auto* text = std::get_if<std::string>(&args[0])) {
            message = *text;
        } else if (bridge::KindName(args[0]) != "null") {
            return bridge::Result<void>::Fail("McPluginCallback.onError takes a string, given " +
                                              std::string(bridge::KindName(args[0])));
        }
        // The closure owns the text, because args is only a view and the handler may run after
        // this call has returned.
        engine::MainThreadQueue::Post([self, message = std::move(message)] {
            if (auto proxy = self.lock())
                proxy->onError(message);
        });
        return bridge::Result<void>::Ok();
    }
    return bridge::Result<void>::Fail("McPluginCallback has no method " + std::string(method) +
                                      " taking " + std::to_string(args.size()) + " argument(s)");
}

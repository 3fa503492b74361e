/*
 * Registers the plugin's static methods by name and keeps their shared state: the activity, the
 * callback proxy, the installed apps and the recorded calls, all under one mutex. An ApplyMod call
 * is checked and recorded on the caller's thread, then posted to the worker, which runs the import
 * and reports through Answer to the proxy. Errors in the call itself come back as a failed result,
 * while the import's outcome arrives only through the callback.
 */
#include "backends/desktop/PluginMinecraftStandIn.h"

#include <algorithm>
#include <filesystem>

#include "backends/desktop/DesktopBackend.h"
#include "backends/desktop/GameStandIn.h"
#include "backends/desktop/PlayerStandIn.h"
#include "backends/desktop/WorkerThread.h"
#include "platform/engine/Application.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/Log.h"

namespace desktop {

namespace {

// Carries no state of its own: the plugin's methods are static, so what they remember lives in
// PluginMinecraftStandIn.
class PluginObject final : public StandInObject {
public:
    std::string_view ClassName() const override { return PluginMinecraftStandIn::kClassName; }
};

// Gives null for a value that holds no string, which callers treat as a null argument. The pointer
// reaches into the caller's value, so copy the text before it outlives the call.
const std::string* StringArg(const bridge::Value& value) {
    return std::get_if<std::string>(&value);
}

}  // namespace

PluginMinecraftStandIn::PluginMinecraftStandIn(std::shared_ptr<GameStandIn> game,
                                               std::shared_ptr<WorkerThread> thread,
                                               std::vector<std::string> installedApps)
    : StandInClass(std::string(kClassName)),
      m_game(std::move(game)),
      m_thread(std::move(thread)),
      m_installedApps(std::move(installedApps)) {
    using bridge::ReturnKind;
    // The handlers index their arguments by position without checking the count, so a parameter
    // list here and the method behind it must change together.
    DefineStatic("Init", ReturnKind::Void, {Param::Object},
                 [this](DesktopBackend& b, auto args) { return Init(b, args); });
    DefineStatic("SetCallbacks", ReturnKind::Void, {Param::Object},
                 [this](DesktopBackend& b, auto args) { return SetCallbacks(b, args); });
    DefineStatic("ApplyMod", ReturnKind::Void, {Param::String, Param::String, Param::String},
                 [this](DesktopBackend&, auto args) { return ApplyMod(args); });
    DefineStatic("IsMcpeInstalled", ReturnKind::Bool, {}, [this](DesktopBackend&, auto) {
        if (!IsInitialized())
            return R::Fail(Fault("IsMcpeInstalled", "Init was not called"));
        return R::Ok(m_game->IsInstalled());
    });
    DefineStatic("IsAppInstalled", ReturnKind::Bool, {Param::String},
                 [this](DesktopBackend&, auto args) { return IsAppInstalled(args); });
    DefineStatic("OpenAppByName", ReturnKind::Void, {Param::String},
                 [this](DesktopBackend&, auto args) { return OpenAppByName(args); });
}

bridge::Result<std::shared_ptr<StandInObject>> PluginMinecraftStandIn::Construct(
    DesktopBackend&, std::span<const bridge::Value> args) {
    using Made = bridge::Result<std::shared_ptr<StandInObject>>;
    if (!args.empty())
        return Made::Fail(Fault("<init>", MismatchOf({}, args)));
    return Made::Ok(std::make_shared<PluginObject>());
}

// The stored activity doubles as the "Init was called" flag. This takes the mutex, which isn't
// recursive, so call it before locking, as the methods below do.
bool PluginMinecraftStandIn::IsInitialized() const {
    std::lock_guard lock(m_mutex);
    return m_activity != nullptr;
}

PluginMinecraftStandIn::R PluginMinecraftStandIn::Init(DesktopBackend& backend,
                                                       std::span<const bridge::Value> args) {
    auto activity = backend.ResolveAs<ActivityObject>(args[0]);
    if (!activity)
        return R::Fail(Fault("Init", "needs the current activity"));
    std::lock_guard lock(m_mutex);
    // A repeated Init simply replaces the activity.
    m_activity = std::move(activity);
    return R::Ok({});
}

PluginMinecraftStandIn::R PluginMinecraftStandIn::SetCallbacks(
    DesktopBackend& backend, std::span<const bridge::Value> args) {
    if (!IsInitialized())
        return R::Fail(Fault("SetCallbacks", "Init was not called"));
    std::shared_ptr<ProxyObject> proxy;
    // An id of 0 is the null reference: the proxy then stays empty and the store below clears the
    // callbacks. A non-null reference must resolve to a proxy of the right interface, or the
    // earlier callbacks stay as they were.
    if (const auto* ref = std::get_if<bridge::ObjectRef>(&args[0]); ref && ref->id != 0) {
        proxy = backend.ResolveAs<ProxyObject>(args[0]);
        if (!proxy || proxy->InterfaceName() != kCallbackInterface) {
            return R::Fail(Fault("SetCallbacks", "needs a " + std::string(kCallbackInterface)));
        }
    }
    std::lock_guard lock(m_mutex);
    m_callbacks = std::move(proxy);
    return R::Ok({});
}

PluginMinecraftStandIn::R PluginMinecraftStandIn::ApplyMod(std::span<const bridge::Value> args) {
    if (!IsInitialized())
        return R::Fail(Fault("ApplyMod", "Init was not called"));
    const std::string* path = StringArg(args[0]);
    const std::string* saveFileName = StringArg(args[1]);
    const std::string* authority = StringArg(args[2]);
    if (!path || !saveFileName || !authority) {
        return R::Fail(Fault("ApplyMod", "null argument"));
    }
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the authority is judged, so calls with an unknown authority are listed
        // too, but those with a null argument are not.
        m_applyModCalls.push_back({*path, *saveFileName, *authority});
    }
    // The provider is declared under the app's identifier; any other authority can't share the
    // file. Read here, on the caller's thread, where the identifier belongs.
    const bool authorityKnown = *authority == engine::Application::Identifier() + ".provider";

    // Captured by the task without being used in it: the scope lasts as long as the task does,
    // whether it runs, returns early or is never accepted.
    auto pending = std::make_shared<engine::ExternalWork::Scope>();
    // A strong pointer would make a cycle while the task is queued, since this object owns the
    // thread that holds it. The object must itself be owned by a shared_ptr; otherwise the weak
    // pointer is empty and the task ends without an answer.
    std::weak_ptr<PluginMinecraftStandIn> weakSelf = weak_from_this();
    bool posted = m_thread->Post([weakSelf, pending, path = *path, name = *saveFileName,
                                  authority = *authority, authorityKnown] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The caller already has its successful return by now, so this refusal can only go through
        // onError.
        if (!authorityKnown) {
            self->Answer(bridge::Result<void>::Fail("unknown content-provider authority \"" +
                                                    authority + "\""));
            return;
        }
        // Import blocks while it unpacks, which is why it runs here and not in the caller.
        auto imported = self->m_game->Import(path, name);
        self->Answer(imported ? bridge::Result<void>::Ok()
                              : bridge::Result<void>::Fail(imported.Error()));
    });
    // No task was queued, so this failed result is the only answer and no callback follows.
    if (!posted)
        return R::Fail(Fault("ApplyMod", "the plugin has shut down"));
    return R::Ok({});
}

void PluginMinecraftStandIn::Answer(const bridge::Result<void>& outcome) const {
    std::shared_ptr<ProxyObject> callbacks;
    {
        std::lock_guard lock(m_mutex);
        // Copies the pointer and lets go of the mutex before invoking, so a callback may call back
        // into this class, for instance SetCallbacks, without deadlock. The proxy used is the one
        // set when the import ends, not when ApplyMod was called.
        callbacks = m_callbacks;
    }
    if (!callbacks) {
        engine::Log::Warning("PluginMinecraft: ApplyMod ended with no callbacks set");
        return;
    }
    bridge::Result<void> called = bridge::Result<void>::Ok();
    if (outcome) {
        called = callbacks->Invoke("onSuccess", {});
    } else {
        // A named value, because the span passed on the next line only points at it.
        const bridge::Value message = outcome.Error();
        called = callbacks->Invoke("onError", std::span(&message, 1));
    }
    if (!called)
        engine::Log::Warning("PluginMinecraft: callback failed: " + called.Error());
}

PluginMinecraftStandIn::R PluginMinecraftStandIn::IsAppInstalled(
    std::span<const bridge::Value> args) {
    if (!IsInitialized())
        return R::Fail(Fault("IsAppInstalled", "Init was not called"));
    const std::string* package = StringArg(args[0]);
    // A null package is answered with false, unlike OpenAppByName, which fails on it.
    if (!package)
        return R::Ok(false);
    std::lock_guard lock(m_mutex);
    return R::Ok(std::find(m_installedApps.begin(), m_installedApps.end(), *package) !=
                 m_installedApps.end());
}

PluginMinecraftStandIn::R PluginMinecraftStandIn::OpenAppByName(
    std::span<const bridge::Value> args) {
    if (!IsInitialized())
        return R::Fail(Fault("OpenAppByName", "Init was not called"));
    const std::string* package = StringArg(args[0]);
    if (!package)
        return R::Fail(Fault("OpenAppByName", "null argument"));
    {
        // The lock covers only the list, and is released before logging.
        std::lock_guard lock(m_mutex);
        m_launched.push_back(*package);
    }
    engine::Log::Info("PluginMinecraft: would launch " + *package);
    return R::Ok({});
}

// Returns a copy made under the lock, so the caller can read it while further calls are being
// recorded.
std::vector<ApplyModCall> PluginMinecraftStandIn::ApplyModCalls() const {
    std::lock_guard lock(m_mutex);
    return m_applyModCalls;
}

std::vector<std::string> PluginMinecraftStandIn::LaunchedApps() const {
    std::lock_guard lock(m_mutex);
    return m_launched;
}

// Replaces the whole list rather than adding to it; later IsAppInstalled calls see the new one.
void PluginMinecraftStandIn::SetInstalledApps(std::vector<std::string> packages) {
    std::lock_guard lock(m_mutex);
    m_installedApps = std::move(packages);
}

}  // namespace desktop

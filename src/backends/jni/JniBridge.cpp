#include "backends/jni/JniBridge.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "backends/desktop/GameStandIn.h"
#include "backends/jni/JavaVm.h"
#include "backends/jni/JniBackend.h"
#include "backends/jni/JniStrings.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/bridge/InterfaceProxy.h"
#include "platform/bridge/ObjectHandle.h"
#include "platform/engine/Application.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/Log.h"
#include "platform/engine/PromptExit.h"

namespace jni {

namespace {

// Dotted names, as JniBackend::FindClass takes them; the slashed form belongs to JNI signatures
// such as those in Start.
constexpr std::string_view kStandIns = "com.addonshowcase.desktop.StandIns";
constexpr std::string_view kHost = "com.addonshowcase.desktop.Host";
constexpr std::string_view kRecords = "com.addonshowcase.desktop.Records";

// Work the Java side has in flight, by the token it was given. Process-wide and never destroyed:
// a Java thread may end its work at any time.
class WorkTokens {
public:
    // The scope stays open until End gets the same token. Tokens only count up, so a late End
    // can't hit newer work that happens to have the same number.
    jlong Begin() {
        std::lock_guard lock(m_mutex);
        jlong token = m_next++;
        m_scopes.emplace(token, std::make_unique<engine::ExternalWork::Scope>());
        return token;
    }
    // An unknown token is ignored: with 1 and 2 open, End(1) leaves 2, and a second End(1) finds
    // nothing.
    void End(jlong token) {
        // Declared before the lock, so it is destroyed after the unlock and the scope's destructor
        // runs without the mutex held.
        std::unique_ptr<engine::ExternalWork::Scope> ended;
        std::lock_guard lock(m_mutex);
        if (auto found = m_scopes.find(token); found != m_scopes.end()) {
            ended = std::move(found->second);
            m_scopes.erase(found);
        }
    }

private:
    std::mutex m_mutex;
    std::map<jlong, std::unique_ptr<engine::ExternalWork::Scope>> m_scopes;
    jlong m_next = 1;
};

WorkTokens& Tokens() {
    // Initialisation of a local static is thread-safe, so the first calls from two Java threads
    // still share one object.
    static auto* tokens = new WorkTokens;
    return *tokens;
}

void JNICALL HostLog(JNIEnv* env, jclass, jint level, jstring text) {
    const std::string line = ToUtf8(env, text);
    // If the read fails, the Java exception stays pending and is thrown in the Java caller once
    // this returns; the text is not logged.
    if (env->ExceptionCheck())
        return;
    // Any level other than 1 and 2 counts as information, negative ones too.
    engine::Log::Write(level == 2   ? engine::LogLevel::Error
                       : level == 1 ? engine::LogLevel::Warning
                                    : engine::LogLevel::Info,
                       line);
}

jlong JNICALL HostBeginWork(JNIEnv*, jclass) {
    return Tokens().Begin();
}

void JNICALL HostEndWork(JNIEnv*, jclass, jlong token) {
    Tokens().End(token);
}

jstring JNICALL HostAppIdentifier(JNIEnv* env, jclass) {
    // When no string can be made this is null with the exception pending, which Java then throws
    // in the caller.
    return NewJavaString(env, engine::Application::Identifier());
}

// The game options of the bridge that runs now, for the Java side's free-space probe and
// notices: the same hooks the C++ stand-in gets. Process-wide, as the natives are.
class GameHooks {
public:
    // A call that has already copied its hook out still runs the old one after this returns, so
    // what a hook captures has to live that long.
    void Set(desktop::GameOptions options) {
        std::lock_guard lock(m_mutex);
        m_options = std::move(options);
    }
    std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder) {
        std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> probe;
        {
            // Copied under the lock but called outside it, so a slow probe doesn't block other
            // threads and one that comes back into this object doesn't deadlock.
            std::lock_guard lock(m_mutex);
            probe = m_options.freeSpace;
        }
        return probe ? probe(folder) : desktop::FileSystemFreeSpace(folder);
    }
    void Notify(const desktop::GameNotice& notice) {
        std::function<void(const desktop::GameNotice&)> sink;
        {
            std::lock_guard lock(m_mutex);
            sink = m_options.notices;
        }
        // The sink is called unlocked, as the probe is. Without a sink the notice is dropped.
        if (sink)
            sink(notice);
    }

private:
    std::mutex m_mutex;
    desktop::GameOptions m_options;
};

// The natives stay registered after a bridge has ended, so a late call must still find this
// object; it then gets default options.
GameHooks& Hooks() {
    static auto* hooks = new GameHooks;
    return *hooks;
}

// -1 stands for an unknown size, both when the path can't be read and when the probe has no
// answer.
jlong JNICALL HostFreeSpace(JNIEnv* env, jclass, jstring folder) {
    const std::string path = ToUtf8(env, folder);
    if (env->ExceptionCheck())
        return -1;
    auto free = Hooks().FreeSpace(path);
    // Java's long holds up to 2^63 - 1 bytes; more is plenty.
    const auto most = static_cast<std::uint64_t>(std::numeric_limits<jlong>::max());
    // Unclamped, 2^64 - 1 would come out as -1, the answer for an unknown size; clamped it is 2^63
    // - 1.
    return free ? static_cast<jlong>(std::min(*free, most)) : -1;
}

// A null text or detail arrives as an empty string.
void JNICALL HostNotice(JNIEnv* env, jclass, jboolean ok, jstring text, jstring detail) {
    desktop::GameNotice notice{ok == JNI_TRUE, ToUtf8(env, text), ToUtf8(env, detail)};
    if (env->ExceptionCheck())
        return;
    Hooks().Notify(notice);
}

// The archive bounds as "name=value" lines, as the Java stand-in reads them.
std::string LimitLines(const desktop::AddonLimits& l) {
    // The names are a contract with the Java reader, so a rename here needs the same one there.
    // Each value is cast to long long to fit one table whatever its field's type; 500 entries give
    // the line "entries=500".
    const std::pair<const char*, long long> values[] = {
        {"archiveBytes", static_cast<long long>(l.archiveBytes)},
        {"entries", static_cast<long long>(l.entries)},
        {"centralDirectoryBytes", static_cast<long long>(l.centralDirectoryBytes)},
        {"nameBytes", static_cast<long long>(l.nameBytes)},
        {"namePartBytes", static_cast<long long>(l.namePartBytes)},
        {"nameParts", static_cast<long long>(l.nameParts)},
        {"inflateRatio", static_cast<long long>(l.inflateRatio)},
        {"ratioFloorBytes", static_cast<long long>(l.ratioFloorBytes)},
        {"unpackedBytes", static_cast<long long>(l.unpackedBytes)},
        {"packs", static_cast<long long>(l.packs)},
        {"manifestBytes", static_cast<long long>(l.manifestBytes)},
        {"manifestDepth", static_cast<long long>(l.manifestDepth)},
        {"blockBytes", static_cast<long long>(l.blockBytes)},
        {"freeSpaceReserveBytes", static_cast<long long>(l.freeSpaceReserveBytes)},
        {"importTimeMillis", static_cast<long long>(l.importTime.count())},
    };
    std::string text;
    for (const auto& [name, value] : values)
        text += std::string(name) + "=" + std::to_string(value) + "\n";
    return text;
}

// Collects what StandIns.Report hands over.
class RecordsProxy : public bridge::InterfaceProxy {
public:
    RecordsProxy() : InterfaceProxy(std::string(kRecords)) {}

    // Runs on the Java thread that calls the proxy. The vectors have no lock: Report reads them
    // after its static call has returned, which relies on Java making these calls before then.
    bridge::Result<void> Invoke(std::string_view method,
                                std::span<const bridge::Value> args) override {
        // A missing argument, or one that isn't a string, becomes empty text instead of a failure:
        // onApplyMod with two strings records an empty third field.
        auto text = [&](size_t i) {
            const auto* value = i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
            return value ? *value : std::string();
        };
        if (method == "onApplyMod") {
            applyMod.push_back({text(0), text(1), text(2)});
        } else if (method == "onOpenContent") {
            opened.push_back(text(0));
        } else if (method == "onLaunch") {
            launched.push_back(text(0));
        } else {
            // Failing here makes a method added to the Java interface show up as an error instead
            // of being lost.
            return bridge::Result<void>::Fail("Records has no method " + std::string(method));
        }
        return bridge::Result<void>::Ok();
    }
    std::string ToString() const override { return "JniBridge records"; }

    std::vector<desktop::ApplyModCall> applyMod;
    std::vector<std::string> opened;
    std::vector<std::string> launched;
};

// The backend passes no lists, so they travel as text: "a" and "b" become "a\nb\n", and an empty
// list becomes empty text. An item with a line break in it would look like two.
std::string Lines(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += item + "\n";
    return text;
}

// Looked up for each use, so the bridge itself holds no Java class reference. A failed lookup
// keeps the backend's error text.
bridge::Result<bridge::ClassHandle> StandInsClass(const std::shared_ptr<JniBackend>& backend) {
    auto found = backend->FindClass(kStandIns);
    if (!found)
        return bridge::Result<bridge::ClassHandle>::Fail(found.Error());
    return bridge::Result<bridge::ClassHandle>::Ok(
        bridge::ClassHandle(bridge::Reference(backend, found.Value())));
}

// For methods without an answer; those that return a bool go through the class handle directly.
bridge::Result<void> CallStandIns(const std::shared_ptr<JniBackend>& backend,
                                  std::string_view method,
                                  std::initializer_list<bridge::Arg> args) {
    auto cls = StandInsClass(backend);
    if (!cls)
        return bridge::Result<void>::Fail(cls.Error());
    return cls.Value().CallStatic(method, args);
}

}  // namespace

// Must run on a thread attached to the VM, as JniBackend::Create requires it. A failure before
// `made` exists leaves the hooks and the installed backend as they were.
bridge::Result<std::unique_ptr<JniBridge>> JniBridge::Start(
    std::shared_ptr<JavaVm> vm, const desktop::DesktopBridgeOptions& options) {
    using R = bridge::Result<std::unique_ptr<JniBridge>>;
    auto backend = JniBackend::Create(vm->Link(), vm->ClassLoader());
    if (!backend)
        return R::Fail(backend.Error());
    const JNINativeMethod natives[] = {
        {const_cast<char*>("log"), const_cast<char*>("(ILjava/lang/String;)V"),
         reinterpret_cast<void*>(&HostLog)},
        {const_cast<char*>("beginWork"), const_cast<char*>("()J"),
         reinterpret_cast<void*>(&HostBeginWork)},
        {const_cast<char*>("endWork"), const_cast<char*>("(J)V"),
         reinterpret_cast<void*>(&HostEndWork)},
        {const_cast<char*>("appIdentifier"), const_cast<char*>("()Ljava/lang/String;"),
         reinterpret_cast<void*>(&HostAppIdentifier)},
        {const_cast<char*>("freeSpace"), const_cast<char*>("(Ljava/lang/String;)J"),
         reinterpret_cast<void*>(&HostFreeSpace)},
        {const_cast<char*>("notice"), const_cast<char*>("(ZLjava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&HostNotice)},
    };
    if (auto registered = backend.Value()->RegisterNatives(kHost, natives); !registered)
        return R::Fail(registered.Error());

    std::filesystem::path folder = desktop::GameFolder(options);
    std::unique_ptr<JniBridge> made(new JniBridge(std::move(vm), backend.Value(), folder));
    auto cls = StandInsClass(made->m_backend);
    if (!cls)
        return R::Fail(cls.Error());
    // Set before the Java Start, so a probe or notice made during it already finds this bridge's
    // hooks.
    Hooks().Set(desktop::WithNotices(options.game, options.showNotices));
    // The backend finds the Java method by the kinds and order of these values, so a change here
    // needs the same change in Java.
    auto started = cls.Value().CallStatic(
        "Start", {folder.string(), options.noMinecraft, Lines(options.installedApps),
                  LimitLines(options.game.limits)});
    if (!started)
        return R::Fail(started.Error());
    // Last, so that a failed start leaves the app's current backend in place.
    bridge::SetBackend(made->m_backend);
    return R::Ok(std::move(made));
}

// m_vm is declared before m_backend, so on destruction the backend's share goes first, while the
// VM is still held.
JniBridge::JniBridge(std::shared_ptr<JavaVm> vm, std::shared_ptr<JniBackend> backend,
                     std::filesystem::path minecraftDir)
    : m_vm(std::move(vm)), m_backend(std::move(backend)), m_minecraftDir(std::move(minecraftDir)) {}

JniBridge::~JniBridge() {
    // Another bridge may have installed its own backend since; clearing that one would cut the app
    // off from it.
    if (bridge::GetBackend() == m_backend)
        bridge::SetBackend(nullptr);
    Hooks().Set({});
    // A running import gets until the app's exit deadline, as the C++ stand-ins' thread does.
    const auto deadline = engine::PromptExit::Deadline();
    // Sent as text because the backend passes no numbers. "-1" goes out when no exit deadline is
    // set; a deadline 1500 ms ahead gives "1500".
    std::string wait = "-1";
    if (deadline != engine::PromptExit::Clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - engine::PromptExit::Clock::now());
        // A deadline already past gives "0", as a negative number would be confused with "-1".
        wait = std::to_string(std::max<long long>(left.count(), 0));
    }
    if (auto cls = StandInsClass(m_backend)) {
        auto stopped = cls.Value().CallStatic<bool>("StopWithin", {wait});
        if (!stopped)
            engine::Log::Warning("The Java stand-ins did not stop: " + stopped.Error());
        else if (!stopped.Value())
            engine::PromptExit::NoteAbandoned();
    }
}

// A failure is logged, not returned, so the caller can't tell from here whether the setting
// arrived.
void JniBridge::SetNoMinecraft(bool noMinecraft) {
    if (auto set = CallStandIns(m_backend, "SetNoMinecraft", {noMinecraft}); !set)
        engine::Log::Warning("JniBridge: " + set.Error());
}

void JniBridge::SetInstalledApps(std::vector<std::string> packages) {
    if (auto set = CallStandIns(m_backend, "SetInstalledApps", {Lines(packages)}); !set)
        engine::Log::Warning("JniBridge: " + set.Error());
}

JniBridge::Recorded JniBridge::Report() const {
    // NewProxy takes a weak pointer, so this shared one has to live until the Java call has
    // returned.
    auto records = std::make_shared<RecordsProxy>();
    auto proxy = m_backend->NewProxy(kRecords, records);
    if (!proxy) {
        engine::Log::Warning("JniBridge: " + proxy.Error());
        return {};
    }
    bridge::ObjectHandle handle(bridge::Reference(m_backend, proxy.Value()));
    // If the call fails halfway, the records collected up to then are still returned.
    if (auto reported = CallStandIns(m_backend, "Report", {handle}); !reported)
        engine::Log::Warning("JniBridge: " + reported.Error());
    return {std::move(records->applyMod), std::move(records->opened), std::move(records->launched)};
}

// Makes a whole Report round trip and keeps one of its three lists, as the two getters below do.
std::vector<desktop::ApplyModCall> JniBridge::ApplyModCalls() const {
    return Report().applyMod;
}

std::vector<std::string> JniBridge::OpenContentCalls() const {
    return Report().opened;
}

std::vector<std::string> JniBridge::LaunchedApps() const {
    return Report().launched;
}

// Polls with one class handle. False means either that the time ran out or that a call failed.
bool JniBridge::WaitUntilIdle(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto cls = StandInsClass(m_backend);
    if (!cls)
        return false;
    while (true) {
        auto idle = cls.Value().CallStatic<bool>("IsIdle");
        if (!idle)
            return false;
        if (idle.Value())
            return true;
        // Checked after the question, so even a limit of zero asks once. The limit bounds the
        // polling, not the length of a single IsIdle call.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace jni

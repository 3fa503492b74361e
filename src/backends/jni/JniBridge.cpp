#include "backends/jni/JniBridge.h"

#include <algorithm>
#include <map>
#include <mutex>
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

constexpr std::string_view kStandIns = "com.addonshowcase.desktop.StandIns";
constexpr std::string_view kHost = "com.addonshowcase.desktop.Host";
constexpr std::string_view kRecords = "com.addonshowcase.desktop.Records";

// Work the Java side has in flight, by the token it was given. Process-wide and never destroyed:
// a Java thread may end its work at any time.
class WorkTokens {
public:
    // Tokens count up from 1 and are not reused, so a late or repeated End can't close another
    // piece of work. The scope lives in the map until End is called with its token.
    jlong Begin() {
        std::lock_guard lock(m_mutex);
        jlong token = m_next++;
        m_scopes.emplace(token, std::make_unique<engine::ExternalWork::Scope>());
        return token;
    }
    void End(jlong token) {
        // Declared before the lock, so it is destroyed after the mutex is released: the scope's
        // destructor then runs without holding up other threads' Begin and End. A token that isn't
        // in the map is ignored.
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
    static auto* tokens = new WorkTokens;
    return *tokens;
}

void JNICALL HostLog(JNIEnv* env, jclass, jint level, jstring text) {
    const std::string line = ToUtf8(env, text);
    // A failed conversion leaves a Java exception pending. Returning at once lets it surface in
    // the Java caller, and nothing is logged from a partial text.
    if (env->ExceptionCheck())
        return;
    // Levels 2 and 1 are errors and warnings; any other number, negative ones included, is logged
    // as information.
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
    return NewJavaString(env, engine::Application::Identifier());
}

// The game of the bridge that runs now: the C++ stand-in the desktop bridge also uses, so both
// bridges import through one importer. Process-wide, as the natives are; a native call keeps its
// own hold, so an import left running at the bridge's end still has its game.
class CurrentGame {
public:
    void Set(std::shared_ptr<desktop::GameStandIn> game) {
        std::lock_guard lock(m_mutex);
        m_game = std::move(game);
    }
    // Clears it only if it is still `game`: a newer bridge may have set its own.
    void Clear(const std::shared_ptr<desktop::GameStandIn>& game) {
        std::lock_guard lock(m_mutex);
        if (m_game == game)
            m_game.reset();
    }
    std::shared_ptr<desktop::GameStandIn> Get() {
        // Returns a copy taken under the lock, so the caller's game stays alive even if a bridge's
        // end clears the field a moment later.
        std::lock_guard lock(m_mutex);
        return m_game;
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<desktop::GameStandIn> m_game;
};

CurrentGame& Game() {
    static auto* game = new CurrentGame;
    return *game;
}

jboolean JNICALL HostGameInstalled(JNIEnv*, jclass) {
    // Without a current game, before a bridge has started or after it has ended, the answer is
    // simply false.
    auto game = Game().Get();
    return game && game->IsInstalled() ? JNI_TRUE : JNI_FALSE;
}

// In JNI's own form, with slashes and a $ for the nested class, because it goes straight to
// env->FindClass; the dotted names above go through the backend's lookup.
constexpr const char* kImportFailure = "com/addonshowcase/desktop/Host$ImportFailure";

// On the plugin's own thread. Throws Host.ImportFailure with the importer's reason.
jstring JNICALL HostImportArchive(JNIEnv* env, jclass, jstring path, jstring installName) {
    // ThrowNew only marks the exception as pending and doesn't leave this function, so the return
    // must follow it.
    if (!path || !installName) {
        env->ThrowNew(env->FindClass("java/lang/NullPointerException"), "null argument");
        return nullptr;
    }
    const std::string archive = ToUtf8(env, path);
    const std::string name = ToUtf8(env, installName);
    if (env->ExceptionCheck())
        return nullptr;
    std::string failure;
    std::string places;
    if (auto game = Game().Get(); !game) {
        failure = "the game has shut down";
    } else {
        // Nothing may unwind through the VM's frames.
        try {
            auto imported = game->Import(archive, name);
            if (imported)
                places = imported.Value().Places();
            else
                failure = imported.Error();
        } catch (const std::exception& e) {
            failure = std::string("the import failed: ") + e.what();
        }
    }
    // An empty reason is what marks success here; the places text may be anything, as it isn't
    // looked at to decide.
    if (failure.empty())
        return NewJavaString(env, places);
    // Made from UTF-16, as ThrowNew's modified UTF-8 would mangle a NUL or an emoji in a path.
    jclass type = env->FindClass(kImportFailure);
    // Each step runs only if the one before gave a result. When one fails, JNI has left its own
    // exception pending, and Java sees that instead of ImportFailure. Either way the null returned
    // below is never read as a result.
    jmethodID init = type ? env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V") : nullptr;
    jstring reason = init ? NewJavaString(env, failure) : nullptr;
    jobject thrown = reason ? env->NewObject(type, init, reason) : nullptr;
    if (thrown)
        env->Throw(static_cast<jthrowable>(thrown));
    return nullptr;
}

void JNICALL HostNotice(JNIEnv* env, jclass, jboolean ok, jstring text, jstring detail) {
    desktop::GameNotice notice{ok == JNI_TRUE, ToUtf8(env, text), ToUtf8(env, detail)};
    if (env->ExceptionCheck())
        return;
    if (auto game = Game().Get())
        game->Notify(notice);
}

// Collects what StandIns.Report hands over.
class RecordsProxy : public bridge::InterfaceProxy {
public:
    // Its lists have no lock: Report reads them after its call into Java has returned, so Java has
    // to deliver every record during that call.
    RecordsProxy() : InterfaceProxy(std::string(kRecords)) {}

    bridge::Result<void> Invoke(std::string_view method,
                                std::span<const bridge::Value> args) override {
        // A missing argument, a null or a value of another type reads as an empty string, so one
        // odd record doesn't end the report.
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
            return bridge::Result<void>::Fail("Records has no method " + std::string(method));
        }
        return bridge::Result<void>::Ok();
    }
    std::string ToString() const override { return "JniBridge records"; }

    std::vector<desktop::ApplyModCall> applyMod;
    std::vector<std::string> opened;
    std::vector<std::string> launched;
};

// The bridge carries no lists, so they travel as one string with a newline after each item: "a"
// and "b" become "a\nb\n", and no items become an empty string. Nothing is escaped, so an item
// must not contain a newline itself.
std::string Lines(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += item + "\n";
    return text;
}

bridge::Result<bridge::ClassHandle> StandInsClass(const std::shared_ptr<JniBackend>& backend) {
    auto found = backend->FindClass(kStandIns);
    if (!found)
        return bridge::Result<bridge::ClassHandle>::Fail(found.Error());
    return bridge::Result<bridge::ClassHandle>::Ok(
        bridge::ClassHandle(bridge::Reference(backend, found.Value())));
}

bridge::Result<void> CallStandIns(const std::shared_ptr<JniBackend>& backend,
                                  std::string_view method,
                                  std::initializer_list<bridge::Arg> args) {
    auto cls = StandInsClass(backend);
    if (!cls)
        return bridge::Result<void>::Fail(cls.Error());
    return cls.Value().CallStatic(method, args);
}

}  // namespace

bridge::Result<std::unique_ptr<JniBridge>> JniBridge::Start(
    std::shared_ptr<JavaVm> vm, const desktop::DesktopBridgeOptions& options) {
    using R = bridge::Result<std::unique_ptr<JniBridge>>;
    auto backend = JniBackend::Create(vm->Link(), vm->ClassLoader());
    if (!backend)
        return R::Fail(backend.Error());
    // Each signature must match both the Java declaration and the C++ function beside it. The
    // casts hide a mismatch from the compiler: "(J)V" needs a function taking one jlong after the
    // JNIEnv and jclass that a static native gets.
    const JNINativeMethod natives[] = {
        {const_cast<char*>("log"), const_cast<char*>("(ILjava/lang/String;)V"),
         reinterpret_cast<void*>(&HostLog)},
        {const_cast<char*>("beginWork"), const_cast<char*>("()J"),
         reinterpret_cast<void*>(&HostBeginWork)},
        {const_cast<char*>("endWork"), const_cast<char*>("(J)V"),
         reinterpret_cast<void*>(&HostEndWork)},
        {const_cast<char*>("appIdentifier"), const_cast<char*>("()Ljava/lang/String;"),
         reinterpret_cast<void*>(&HostAppIdentifier)},
        {const_cast<char*>("gameInstalled"), const_cast<char*>("()Z"),
         reinterpret_cast<void*>(&HostGameInstalled)},
        {const_cast<char*>("importArchive"),
         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"),
         reinterpret_cast<void*>(&HostImportArchive)},
        {const_cast<char*>("notice"), const_cast<char*>("(ZLjava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&HostNotice)},
    };
    if (auto registered = backend.Value()->RegisterNatives(kHost, natives); !registered)
        return R::Fail(registered.Error());

    // Kept in a local as well as in the bridge, since it is published and swept further down.
    auto game = std::make_shared<desktop::GameStandIn>(
        desktop::GameFolder(options), options.noMinecraft,
        desktop::WithNotices(options.game, options.showNotices));
    std::unique_ptr<JniBridge> made(new JniBridge(std::move(vm), backend.Value(), game));
    auto cls = StandInsClass(made->m_backend);
    if (!cls)
        return R::Fail(cls.Error());
    // Stops the stand-ins of an earlier bridge first, so its import is over before the sweep.
    auto started = cls.Value().CallStatic("Start", {Lines(options.installedApps)});
    if (!started)
        return R::Fail(started.Error());
    Game().Set(game);
    if (int swept = game->SweepLeftovers(); swept > 0) {
        engine::Log::Info("Minecraft: cleared " + std::to_string(swept) +
                          " leftovers of interrupted imports in " + game->Folder().string());
    }
    bridge::SetBackend(made->m_backend);
    return R::Ok(std::move(made));
}

JniBridge::JniBridge(std::shared_ptr<JavaVm> vm, std::shared_ptr<JniBackend> backend,
                     std::shared_ptr<desktop::GameStandIn> game)
    : m_vm(std::move(vm)), m_backend(std::move(backend)), m_game(std::move(game)) {}

JniBridge::~JniBridge() {
    // A newer bridge may have installed its own backend already; that one must stay.
    if (bridge::GetBackend() == m_backend)
        bridge::SetBackend(nullptr);
    // A running import gets until the app's exit deadline, as the C++ stand-ins' thread does.
    const auto deadline = engine::PromptExit::Deadline();
    // The time left goes over as text in milliseconds, with "-1" for no deadline. With 1500 ms
    // left it is "1500". A deadline that passed 1 ms ago would also give -1 and so mean an endless
    // wait, which is why negative values are raised to 0.
    std::string wait = "-1";
    if (deadline != engine::PromptExit::Clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - engine::PromptExit::Clock::now());
        wait = std::to_string(std::max<long long>(left.count(), 0));
    }
    if (auto cls = StandInsClass(m_backend)) {
        auto stopped = cls.Value().CallStatic<bool>("StopWithin", {wait});
        if (!stopped)
            engine::Log::Warning("The Java stand-ins did not stop: " + stopped.Error());
        else if (!stopped.Value())
            engine::PromptExit::NoteAbandoned();
    }
    Game().Clear(m_game);
}

const std::filesystem::path& JniBridge::MinecraftDir() const {
    return m_game->Folder();
}

void JniBridge::SetNoMinecraft(bool noMinecraft) {
    m_game->SetSwitchedOff(noMinecraft);
}

void JniBridge::SetInstalledApps(std::vector<std::string> packages) {
    // A failure is only logged, so the caller isn't told that the old list still stands.
    if (auto set = CallStandIns(m_backend, "SetInstalledApps", {Lines(packages)}); !set)
        engine::Log::Warning("JniBridge: " + set.Error());
}

JniBridge::Recorded JniBridge::Report() const {
    // NewProxy takes a weak pointer, so this local is what keeps the collector alive while Java
    // calls it.
    auto records = std::make_shared<RecordsProxy>();
    auto proxy = m_backend->NewProxy(kRecords, records);
    if (!proxy) {
        engine::Log::Warning("JniBridge: " + proxy.Error());
        return {};
    }
    bridge::ObjectHandle handle(bridge::Reference(m_backend, proxy.Value()));
    // If the call fails, whatever had arrived by then is still returned. An empty result can
    // therefore mean a logged failure as well as no records.
    if (auto reported = CallStandIns(m_backend, "Report", {handle}); !reported)
        engine::Log::Warning("JniBridge: " + reported.Error());
    return {std::move(records->applyMod), std::move(records->opened), std::move(records->launched)};
}

// Each of these three getters fetches a full report from Java, so two calls in a row may see
// different moments.
std::vector<desktop::ApplyModCall> JniBridge::ApplyModCalls() const {
    return Report().applyMod;
}

std::vector<std::string> JniBridge::OpenContentCalls() const {
    return Report().opened;
}

std::vector<std::string> JniBridge::LaunchedApps() const {
    return Report().launched;
}

bool JniBridge::WaitUntilIdle(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto cls = StandInsClass(m_backend);
    if (!cls)
        return false;
    while (true) {
        // Asked before the clock is checked, so a limit of 0 still gets one real answer. False can
        // also mean that the call failed, not just that time ran out.
        auto idle = cls.Value().CallStatic<bool>("IsIdle");
        if (!idle)
            return false;
        if (idle.Value())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace jni

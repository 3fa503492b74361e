/*
 * Carries bridge calls into a Java VM and calls on proxies back out of it. What callers hold is a
 * number; m_refs maps it to a JNI global reference and, for classes, to a ClassInfo. A call opens
 * an EnvScope, finds the class, and goes through Prepare, where Resolve picks a public member by
 * reflection and caches it and ToJava converts the arguments. The other way, a Java handler
 * carries a peer number, which NativeInvoke turns into the C++ target for InvokeFromJava to call.
 * m_mutex guards the references and the class table, each ClassInfo's mutex its own caches.
 */
#include "backends/jni/JniBackend.h"

#include "backends/jni/JniStrings.h"
#include "backends/jni/VmLink.h"
#include "platform/bridge/InterfaceProxy.h"

namespace jni {

namespace {

using bridge::RefId;
using bridge::Result;

// java.lang.reflect.Modifier.STATIC
constexpr jint kStaticModifier = 0x0008;

// Local references made inside it go when it ends; JNI is allowed to pop a frame while an
// exception is pending.
class LocalFrame {
public:
    LocalFrame(JNIEnv* env, size_t capacity) : m_env(env) {
        // Four more than asked for, as room for helpers that make a reference or two of their own.
        // If the push fails, the destructor must not pop, since it would take away the caller's
        // frame.
        m_pushed = env->PushLocalFrame(static_cast<jint>(capacity + 4)) == 0;
    }
    ~LocalFrame() {
        if (m_pushed)
            m_env->PopLocalFrame(nullptr);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    explicit operator bool() const { return m_pushed; }

private:
    JNIEnv* m_env;
    bool m_pushed;
};

// The proxies the backends have made, by the number their Java handler carries. Process-wide
// and never destroyed: Java threads may call a handler's natives until the very end.
class PeerTable {
public:
    // Both pointers are weak, so an entry in the table, which lasts for as long as the reference
    // to the proxy, keeps neither the target nor the backend alive.
    struct Peer {
        std::weak_ptr<bridge::InterfaceProxy> target;
        std::weak_ptr<JniBackend> backend;
    };

    std::uint64_t Add(Peer peer) {
        std::lock_guard lock(m_mutex);
        // Numbers start at 1 and aren't reused, so 0 can mean "no proxy" in a reference's entry,
        // and a handler that outlives its proxy's entry can't reach a later one.
        std::uint64_t id = m_next++;
        m_peers.emplace(id, std::move(peer));
        return id;
    }
    bool Find(std::uint64_t id, Peer& out) const {
        std::lock_guard lock(m_mutex);
        auto found = m_peers.find(id);
        if (found == m_peers.end())
            return false;
        // The entry is copied out, so the caller turns the weak pointers into strong ones, and
        // runs the app's code, without holding the table's mutex.
        out = found->second;
        return true;
    }
    void Remove(std::uint64_t id) {
        // Declared before the lock, so it is destroyed after the mutex is released.
        Peer removed;
        std::lock_guard lock(m_mutex);
        auto found = m_peers.find(id);
        if (found == m_peers.end())
            return;
        removed = std::move(found->second);
        m_peers.erase(found);
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::uint64_t, Peer> m_peers;
    std::uint64_t m_next = 1;
};

PeerTable& Peers() {
    static auto* table = new PeerTable;
    return *table;
}

bool IsNull(const bridge::Value& value) {
    if (std::holds_alternative<bridge::Null>(value))
        return true;
    // A reference with id 0 is null as well: it is what Adopt gives for a null object, so such a
    // value can come back as an argument.
    const auto* object = std::get_if<bridge::ObjectRef>(&value);
    return object && object->id == 0;
}

// One letter per value, for cache keys.
char KindLetter(const bridge::Value& value) {
    // Tested first, since a null in the form of an ObjectRef would otherwise be taken for an
    // object.
    if (IsNull(value))
        return 'n';
    if (std::holds_alternative<bool>(value))
        return 'b';
    if (std::holds_alternative<std::string>(value))
        return 's';
    return 'o';
}

std::string KindList(std::span<const bridge::Value> args) {
    std::string text = "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += bridge::KindName(args[i]);
    }
    return text + ")";
}

std::string Fault(std::string_view className, std::string_view method, std::string_view text) {
    return std::string(className) + "." + std::string(method) + ": " + std::string(text);
}

}  // namespace

// The JDK classes and members the backend uses, looked up once.
struct JniBackend::Lang {
    // The references in this struct are global ones it owns, and DeleteGlobals must be called to
    // release them, as there is no destructor for it. Method ids are not references and need no
    // release.
    jobject loader = nullptr;
    jclass classClass = nullptr, stringClass = nullptr, booleanClass = nullptr,
           objectClass = nullptr, executableClass = nullptr, fieldClass = nullptr,
           proxyClass = nullptr, handlerClass = nullptr, booleanType = nullptr, voidType = nullptr;
    jmethodID forName = nullptr, className = nullptr, getMethods = nullptr,
              getConstructors = nullptr, getField = nullptr, isInterface = nullptr,
              isPrimitive = nullptr, memberName = nullptr, memberModifiers = nullptr,
              parameterTypes = nullptr, returnType = nullptr, fieldModifiers = nullptr,
              fieldType = nullptr, toString = nullptr, booleanValue = nullptr,
              newProxyInstance = nullptr, handlerInit = nullptr, getCause = nullptr;

    // The pending exception's text, with its causes (an initializer's failure is in its cause);
    // clears it.
    std::string TakeException(JNIEnv* env) const {
        jthrowable thrown = env->ExceptionOccurred();
        // Cleared before anything else, because toString and getCause below can't be called with
        // an exception pending.
        env->ExceptionClear();
        if (!thrown)
            return "no exception";
        std::string result;
        // At most four exceptions are described, which also bounds a chain of causes that loops.
        // The causes follow each other flat, as in "A (caused by B) (caused by C)".
        for (int depth = 0; thrown && depth < 4; ++depth) {
            auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
            std::string line = env->ExceptionCheck() ? std::string() : ToUtf8(env, text);
            // A text that throws or comes out empty is replaced, so the result isn't empty;
            // callers test the error text for emptiness to tell failure from success.
            if (env->ExceptionCheck() || line.empty()) {
                env->ExceptionClear();
                line = "a Java exception whose text can't be read";
            }
            result += depth == 0 ? line : " (caused by " + line + ")";
            auto cause = static_cast<jthrowable>(env->CallObjectMethod(thrown, getCause));
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
                cause = nullptr;
            }
            env->DeleteLocalRef(text);
            env->DeleteLocalRef(thrown);
            thrown = cause;
        }
        // The cause after the fourth was fetched but not described, so its reference is still to
        // be deleted.
        if (thrown)
            env->DeleteLocalRef(thrown);
        return result;
    }
    // True, with the exception's text in `error`, when the last call threw.
    bool Threw(JNIEnv* env, std::string& error) const {
        // Leaves the text alone if nothing was thrown, so the caller can set a message of its own
        // for a plain null result. Otherwise the exception is cleared as well, and JNI calls are
        // allowed again.
        if (!env->ExceptionCheck())
            return false;
        error = TakeException(env);
        return true;
    }
    // The name as Class.getName gives it: "java.util.Map$Entry" for a nested class, "[I" for an
    // int array. It serves messages and the class table's key; "?" stands for a name that can't be
    // read.
    std::string NameOf(JNIEnv* env, jclass cls) const {
        auto name = static_cast<jstring>(env->CallObjectMethod(cls, className));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            return "?";
        }
        std::string text = ToUtf8(env, name);
        env->ExceptionClear();
        env->DeleteLocalRef(name);
        return text;
    }
    void DeleteGlobals(JNIEnv* env) const {
        for (jobject ref :
             {loader, static_cast<jobject>(classClass), static_cast<jobject>(stringClass),
              static_cast<jobject>(booleanClass), static_cast<jobject>(objectClass),
              static_cast<jobject>(executableClass), static_cast<jobject>(fieldClass),
              static_cast<jobject>(proxyClass), static_cast<jobject>(handlerClass),
              static_cast<jobject>(booleanType), static_cast<jobject>(voidType)}) {
            // Create also calls this after a failure halfway, when some of these are still null.
            if (ref)
                env->DeleteGlobalRef(ref);
        }
    }
};

struct Param {
    enum class Kind { Bool, String, Reference } kind = Kind::Reference;
    jclass type = nullptr;  // global, for Reference
    std::string typeName;
};

// The global references a resolved call's reference parameters keep.
void DeleteTypes(JNIEnv* env, const std::vector<Param>& params) {
    for (const Param& param : params) {
        if (param.type)
            env->DeleteGlobalRef(param.type);
    }
}

// A bool only for `boolean`, a string only for `String`, so overloads on those never clash; an
// object for any other reference type (each call checks it is an instance), null for any.
bool Accepts(Param::Kind kind, char letter) {
    switch (kind) {
        case Param::Kind::Bool:
            // A null doesn't fit here: a primitive boolean has no null.
            return letter == 'b';
        case Param::Kind::String:
            return letter == 's' || letter == 'n';
        case Param::Kind::Reference:
            return letter == 'o' || letter == 'n';
    }
    return false;
}

// A resolved method or constructor, or why none fits.
struct JniBackend::Callable {
    // Either id is set and error is empty, or error says why nothing fits. Both outcomes are
    // cached, so repeating a wrong call gives the same text without another round of reflection.
    // Once in the cache it is shared as const between threads.
    jmethodID id = nullptr;
    std::vector<Param> params;
    std::string error;
};

struct JniBackend::ClassInfo {
    // Owned by this object. While it is held the class can't be unloaded, which keeps the cached
    // method and field ids valid.
    jclass global = nullptr;
    std::string name;
    bool byLoader = false;  // found through the backend's loader, under this name
    // Guards callables and fields. byLoader is not under it but under the backend's m_mutex.
    std::mutex mutex;
    // Keyed by name, argument kinds and return kind, as built in Resolve. Entries are added but
    // not replaced, so a Callable found here stays the same until the class is dropped.
    std::map<std::string, std::shared_ptr<const Callable>, std::less<>> callables;
    struct Field {
        jfieldID id = nullptr;
        std::string error;
    };
    std::map<std::string, Field, std::less<>> fields;

    void DeleteGlobals(JNIEnv* env) {
        // The reference types of a cached call belong to the cache, so they are deleted before the
        // entries go.
        for (auto& [key, callable] : callables)
            DeleteTypes(env, callable->params);
        callables.clear();
        env->DeleteGlobalRef(global);
        global = nullptr;
    }
};

namespace {

// Runs on whichever Java thread called the proxy. Null means success and a string is the reason
// for a failure. If reading a name throws, it returns null with the exception still pending, and
// Java raises it as soon as the native method returns.
jstring JNICALL NativeInvoke(JNIEnv* env, jclass, jlong peerId, jstring interfaceName,
                             jstring method, jobjectArray args) {
    const std::string methodName = ToUtf8(env, method);
    if (env->ExceptionCheck())
        return nullptr;
    // Only a failure needs the interface's name.
    auto fail = [&](std::string_view why) {
        std::string text = ToUtf8(env, interfaceName);
        return env->ExceptionCheck()
                   ? nullptr
                   : NewJavaString(env, text + "." + methodName + ": " + std::string(why));
    };
    PeerTable::Peer peer;
    // The strong pointers taken here keep the target and the backend alive until the call is over,
    // even if their owners let go of them meanwhile.
    std::shared_ptr<bridge::InterfaceProxy> target;
    if (Peers().Find(static_cast<std::uint64_t>(peerId), peer))
        target = peer.target.lock();
    if (!target)
        return fail("the proxy is gone");
    std::shared_ptr<JniBackend> backend = peer.backend.lock();
    if (!backend)
        return fail("the bridge is gone");
    std::string failure = backend->InvokeFromJava(env, *target, methodName, args);
    return failure.empty() ? nullptr : NewJavaString(env, failure);
}

jstring JNICALL NativeDescribe(JNIEnv* env, jclass, jlong peerId) {
    PeerTable::Peer peer;
    // Null here, and below when the target has been destroyed, means there is nothing left to
    // describe.
    if (!Peers().Find(static_cast<std::uint64_t>(peerId), peer))
        return nullptr;
    std::shared_ptr<bridge::InterfaceProxy> target = peer.target.lock();
    return target ? NewJavaString(env, target->ToString()) : nullptr;
}

}  // namespace

Result<std::shared_ptr<JniBackend>> JniBackend::Create(std::shared_ptr<VmLink> link,
                                                       jobject classLoader) {
    using R = Result<std::shared_ptr<JniBackend>>;
    EnvScope scope(link);
    if (!scope)
        return R::Fail(scope.Error());
    JNIEnv* env = scope.Env();
    LocalFrame frame(env, 16);
    auto lang = std::make_unique<Lang>();
    // Shared by the lambdas below. Once it is set, method and primitive return null without
    // calling JNI, so the long run of lookups needs a single check at its end.
    std::string error;
    // A failure is a text already in error or an exception still pending; the second is turned
    // into the first, so after a true result error can be reported as it is.
    auto failed = [&] {
        if (!error.empty() || lang->Threw(env, error))
            return true;
        return false;
    };
    auto global = [&](const char* name) -> jclass {
        jclass local = env->FindClass(name);
        if (!local) {
            env->ExceptionClear();
            error = std::string("JDK class ") + name + " is missing";
            return nullptr;
        }
        return static_cast<jclass>(env->NewGlobalRef(local));
    };
    auto method = [&](jclass cls, const char* name, const char* signature, bool isStatic = false) {
        if (!cls || !error.empty())
            return static_cast<jmethodID>(nullptr);
        jmethodID id = isStatic ? env->GetStaticMethodID(cls, name, signature)
                                : env->GetMethodID(cls, name, signature);
        if (!id) {
            env->ExceptionClear();
            error = std::string("JDK method ") + name + signature + " is missing";
        }
        return id;
    };
    // The Class object of a primitive type can't be had from FindClass. The box's static field
    // TYPE holds it: Boolean.TYPE is the class of `boolean`, which is not the same object as
    // java.lang.Boolean.
    auto primitive = [&](jclass box) -> jclass {
        if (!box || !error.empty())
            return nullptr;
        jfieldID type = env->GetStaticFieldID(box, "TYPE", "Ljava/lang/Class;");
        if (!type) {
            env->ExceptionClear();
            error = "JDK field TYPE is missing";
            return nullptr;
        }
        return static_cast<jclass>(env->NewGlobalRef(env->GetStaticObjectField(box, type)));
    };

    Lang& l = *lang;
    l.loader = env->NewGlobalRef(classLoader);
    l.classClass = global("java/lang/Class");
    l.stringClass = global("java/lang/String");
    l.booleanClass = global("java/lang/Boolean");
    l.objectClass = global("java/lang/Object");
    l.executableClass = global("java/lang/reflect/Executable");
    l.fieldClass = global("java/lang/reflect/Field");
    l.proxyClass = global("java/lang/reflect/Proxy");
    // Needed only to reach its TYPE field, so its reference is dropped right after.
    jclass voidClass = global("java/lang/Void");
    l.booleanType = primitive(l.booleanClass);
    l.voidType = primitive(voidClass);
    if (voidClass)
        env->DeleteGlobalRef(voidClass);
    l.forName = method(l.classClass, "forName",
                       "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;", true);
    l.className = method(l.classClass, "getName", "()Ljava/lang/String;");
    l.getMethods = method(l.classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
    l.getConstructors =
        method(l.classClass, "getConstructors", "()[Ljava/lang/reflect/Constructor;");
    l.getField = method(l.classClass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    l.isInterface = method(l.classClass, "isInterface", "()Z");
    l.isPrimitive = method(l.classClass, "isPrimitive", "()Z");
    l.memberName = method(l.executableClass, "getName", "()Ljava/lang/String;");
    l.memberModifiers = method(l.executableClass, "getModifiers", "()I");
    l.parameterTypes = method(l.executableClass, "getParameterTypes", "()[Ljava/lang/Class;");
    // Needed only for the lookup of getReturnType. The id stays valid after the reference is
    // deleted, since JDK core classes like this one aren't unloaded.
    jclass methodClass = global("java/lang/reflect/Method");
    l.returnType = method(methodClass, "getReturnType", "()Ljava/lang/Class;");
    if (methodClass)
        env->DeleteGlobalRef(methodClass);
    l.fieldModifiers = method(l.fieldClass, "getModifiers", "()I");
    l.fieldType = method(l.fieldClass, "getType", "()Ljava/lang/Class;");
    l.toString = method(l.objectClass, "toString", "()Ljava/lang/String;");
    jclass throwableClass = global("java/lang/Throwable");
    l.getCause = method(throwableClass, "getCause", "()Ljava/lang/Throwable;");
    if (throwableClass)
        env->DeleteGlobalRef(throwableClass);
    l.booleanValue = method(l.booleanClass, "booleanValue", "()Z");
    l.newProxyInstance =
        method(l.proxyClass, "newProxyInstance",
               "(Ljava/lang/ClassLoader;[Ljava/lang/Class;Ljava/lang/reflect/InvocationHandler;)"
               "Ljava/lang/Object;",
               true);
    // One check for all the lookups above. Lang doesn't release anything by itself, so each
    // failing way out of Create has to call DeleteGlobals.
    if (failed()) {
        l.DeleteGlobals(env);
        return R::Fail(error);
    }

    // The handler is the app's own class: it comes through the app's loader, like any other.
    jstring handlerName = NewJavaString(env, kInvocationHandlerClass);
    jobject handler = handlerName ? env->CallStaticObjectMethod(l.classClass, l.forName,
                                                                handlerName, JNI_TRUE, l.loader)
                                  : nullptr;
    if (failed()) {
        l.DeleteGlobals(env);
        return R::Fail("the app's Java classes are missing: " + error);
    }
    l.handlerClass = static_cast<jclass>(env->NewGlobalRef(handler));
    l.handlerInit = method(l.handlerClass, "<init>", "(JLjava/lang/String;)V");
    // Bound by name and signature, so both must match the handler class's own declarations. The J
    // in each signature is the peer number, which arrives as a jlong.
    const JNINativeMethod natives[] = {
        {const_cast<char*>("invoke"),
         const_cast<char*>(
             "(JLjava/lang/String;Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/String;"),
         reinterpret_cast<void*>(&NativeInvoke)},
        {const_cast<char*>("describe"), const_cast<char*>("(J)Ljava/lang/String;"),
         reinterpret_cast<void*>(&NativeDescribe)},
    };
    // failed() is asked last so that it picks up the exception of a failed registration, for
    // example a NoSuchMethodError with its text. The general message is used only if nothing was
    // thrown.
    if (error.empty() && env->RegisterNatives(l.handlerClass, natives, 2) != 0 && !failed())
        error = "the proxy handler's natives can't be registered";
    if (failed()) {
        l.DeleteGlobals(env);
        return R::Fail(error);
    }
    // Owned by a shared_ptr from the start, which weak_from_this in NewProxy depends on.
    return R::Ok(std::shared_ptr<JniBackend>(new JniBackend(std::move(link), std::move(lang))));
}

JniBackend::JniBackend(std::shared_ptr<VmLink> link, std::unique_ptr<Lang> lang)
    : m_link(std::move(link)), m_lang(std::move(lang)) {}

JniBackend::~JniBackend() {
    // The peers go first, whether or not the VM still exists, since their table outlives this
    // backend. A handler called after this is told that the proxy is gone.
    for (const auto& [ref, entry] : m_refs) {
        if (entry.peer)
            Peers().Remove(entry.peer);
    }
    EnvScope scope(m_link);
    if (!scope)
        return;  // the VM is gone, and with it everything these referred to
    JNIEnv* env = scope.Env();
    for (const auto& [ref, entry] : m_refs)
        env->DeleteGlobalRef(entry.global);
    for (auto& [name, info] : m_classes)
        info->DeleteGlobals(env);
    m_lang->DeleteGlobals(env);
}

std::size_t JniBackend::LiveReferences() const {
    std::lock_guard lock(m_mutex);
    return m_refs.size();
}

// Turns a local reference into a number the caller owns until Release. The local one stays with
// its frame. Adopting the same object twice gives two numbers, each with its own global reference.
// A null object, or a global reference that can't be made, gives 0. The class info is passed only
// for class references, and that is how ClassAt and ClassOf tell classes from objects.
RefId JniBackend::Adopt(JNIEnv* env, jobject local, std::shared_ptr<ClassInfo> cls,
                        std::uint64_t peer) {
    if (!local)
        return 0;
    jobject global = env->NewGlobalRef(local);
    if (!global)
        return 0;
    std::lock_guard lock(m_mutex);
    RefId ref = m_nextRef++;
    m_refs.emplace(ref, Entry{global, std::move(cls), peer});
    return ref;
}

bool JniBackend::Lookup(RefId ref, Entry& out) const {
    std::lock_guard lock(m_mutex);
    auto found = m_refs.find(ref);
    if (found == m_refs.end())
        return false;
    // A copy of the entry, not of the global reference in it, which is still deleted by Release;
    // the number must stay unreleased while the copy is in use.
    out = found->second;
    return true;
}

std::shared_ptr<JniBackend::ClassInfo> JniBackend::InfoFor(JNIEnv* env, jclass cls,
                                                           std::string name) {
    // Held through both the search and the insertion, so two threads that ask for the same new
    // class end up with the same ClassInfo and its caches.
    std::lock_guard lock(m_mutex);
    auto [begin, end] = m_classes.equal_range(name);
    for (auto it = begin; it != end; ++it) {
        // Two class loaders can each define a class of the same name, so a name can have several
        // entries, and only the identity of the class decides.
        if (env->IsSameObject(it->second->global, cls))
            return it->second;
    }
    auto info = std::make_shared<ClassInfo>();
    info->global = static_cast<jclass>(env->NewGlobalRef(cls));
    info->name = name;
    m_classes.emplace(std::move(name), info);
    return info;
}

Result<std::shared_ptr<JniBackend::ClassInfo>> JniBackend::LoadClass(JNIEnv* env,
                                                                     std::string_view name) {
    using R = Result<std::shared_ptr<ClassInfo>>;
    {
        std::lock_guard lock(m_mutex);
        auto [begin, end] = m_classes.equal_range(name);
        for (auto it = begin; it != end; ++it) {
            // An entry that ClassOf made for an object's class may belong to another loader, so
            // the name alone isn't enough. Only one that has come through this backend's loader
            // before answers without asking Java.
            if (it->second->byLoader)
                return R::Ok(it->second);
        }
    }
    LocalFrame frame(env, 4);
    std::string error;
    jstring javaName = NewJavaString(env, name);
    // JNI_TRUE runs the class's static initializers now, so if one fails, the error comes out here
    // and not in the middle of a later call.
    jobject cls = javaName ? env->CallStaticObjectMethod(m_lang->classClass, m_lang->forName,
                                                         javaName, JNI_TRUE, m_lang->loader)
                           : nullptr;
    if (m_lang->Threw(env, error) || !cls) {
        // A plain "not found" gets a short message. Other failures, such as a throwing
        // initializer, keep Java's text with its causes.
        if (error.starts_with("java.lang.ClassNotFoundException"))
            return R::Fail("class not found: " + std::string(name));
        return R::Fail("class " + std::string(name) + ": " + error);
    }
    // If ClassOf has already made an entry for this very class, it is reused and marked below, so
    // from then on it also answers lookups by name.
    auto info = InfoFor(env, static_cast<jclass>(cls), std::string(name));
    std::lock_guard lock(m_mutex);
    info->byLoader = true;
    return R::Ok(std::move(info));
}

Result<std::shared_ptr<JniBackend::ClassInfo>> JniBackend::ClassAt(RefId classRef) const {
    using R = Result<std::shared_ptr<ClassInfo>>;
    Entry entry;
    // An ordinary object's entry has no class info, so its number is refused here just like a
    // released one.
    if (!Lookup(classRef, entry) || !entry.cls)
        return R::Fail("not a class reference");
    return R::Ok(entry.cls);
}

std::shared_ptr<const JniBackend::Callable> JniBackend::Resolve(JNIEnv* env, ClassInfo& cls,
                                                                std::string_view name,
                                                                std::span<const bridge::Value> args,
                                                                bridge::ReturnKind kind,
                                                                bool constructor) {
    // The key holds the kinds of the arguments, not their values or classes: show("x", null, true)
    // called for void becomes "show(snb)V". Calls alike in this share one resolution.
    std::string key(name);
    key += '(';
    for (const bridge::Value& arg : args)
        key += KindLetter(arg);
    key += kind == bridge::ReturnKind::Bool ? ")Z" : ")V";
    {
        std::lock_guard lock(cls.mutex);
        auto found = cls.callables.find(key);
        if (found != cls.callables.end())
            return found->second;
    }

    const Lang& l = *m_lang;
    auto made = std::make_shared<Callable>();
    std::string error;
    std::vector<std::string> overloads;  // every same-named one, for the message
    // A member whose parameters fit. A wrong return type is noted and doesn't rule the member out,
    // so the caller is told about the return type and not that there is no such method.
    struct Match {
        jmethodID id;
        std::vector<Param> params;
        std::string signature;
        std::string returnMismatch;
    };
    std::vector<Match> matches;
    bool sawInstance = false;

    // Collects overloads and matches by reflection. False means that a call threw, with the text
    // in error. Matches found before that stay in the list, and their global references are
    // deleted at the end of Resolve like those of other rejected matches.
    auto resolve = [&]() -> bool {
        LocalFrame frame(env, 4);
        // Both calls list public members only. getMethods includes inherited ones, so a static
        // method of a superclass is found through the derived class; constructors are the class's
        // own.
        auto members = static_cast<jobjectArray>(
            env->CallObjectMethod(cls.global, constructor ? l.getConstructors : l.getMethods));
        if (l.Threw(env, error))
            return false;
        const jsize count = env->GetArrayLength(members);
        for (jsize i = 0; i < count; ++i) {
            // A frame for each member, so a class with hundreds of methods doesn't pile up local
            // references until the loop ends.
            LocalFrame inner(env, 8);
            jobject member = env->GetObjectArrayElement(members, i);
            if (l.Threw(env, error))
                return false;
            if (!constructor) {
                auto memberName = static_cast<jstring>(env->CallObjectMethod(member, l.memberName));
                if (l.Threw(env, error))
                    return false;
                const std::string text = ToUtf8(env, memberName);
                if (l.Threw(env, error))
                    return false;
                if (text != name)
                    continue;
            }
            const jint modifiers = env->CallIntMethod(member, l.memberModifiers);
            if (l.Threw(env, error))
                return false;
            // Kept in mind for the message: if the name exists only as an instance method, the
            // error is "is not static" and not "no such static method".
            if (!constructor && (modifiers & kStaticModifier) == 0) {
                sawInstance = true;
                continue;
            }
            auto types = static_cast<jobjectArray>(env->CallObjectMethod(member, l.parameterTypes));
            if (l.Threw(env, error))
                return false;
            const jsize arity = env->GetArrayLength(types);
            // The inner frame was made for a handful of references, but each parameter type stays
            // referenced until this turn ends, so a long parameter list needs more room.
            if (env->EnsureLocalCapacity(arity + 8) != 0 && l.Threw(env, error))
                return false;
            std::vector<Param> params;
            // Local references that last until the inner frame ends; the ones a match has to keep
            // are made global further down.
            std::vector<jclass> typeRefs;
            std::string signature = "(";
            // A member with the wrong number of parameters is still walked to the end, because its
            // signature goes into the "takes ..., given ..." message.
            bool fits = static_cast<size_t>(arity) == args.size();
            for (jsize p = 0; p < arity; ++p) {
                auto type = static_cast<jclass>(env->GetObjectArrayElement(types, p));
                if (l.Threw(env, error))
                    return false;
                Param param;
                param.typeName = l.NameOf(env, type);
                signature += (p > 0 ? ", " : "") + param.typeName;
                bool takesNoValue = false;  // a primitive other than boolean
                if (env->IsSameObject(type, l.booleanType)) {
                    param.kind = Param::Kind::Bool;
                } else if (env->IsSameObject(type, l.stringClass)) {
                    param.kind = Param::Kind::String;
                } else {
                    // No bridge value converts to an int, long or other primitive besides boolean,
                    // so such a parameter rules the overload out.
                    takesNoValue = env->CallBooleanMethod(type, l.isPrimitive) == JNI_TRUE;
                    if (l.Threw(env, error))
                        return false;
                }
                // args[p] is read only while fits holds, and fits starts out false when the counts
                // differ, so the index can't pass the end of args.
                if (fits)
                    fits = !takesNoValue && Accepts(param.kind, KindLetter(args[p]));
                params.push_back(std::move(param));
                typeRefs.push_back(type);
            }
            signature += ")";
            overloads.push_back(signature);
            if (!fits)
                continue;
            Match match{env->FromReflectedMethod(member), {}, signature, {}};
            if (!constructor) {
                auto returned = static_cast<jclass>(env->CallObjectMethod(member, l.returnType));
                if (l.Threw(env, error))
                    return false;
                const jclass wanted = kind == bridge::ReturnKind::Bool ? l.booleanType : l.voidType;
                // Compared by identity, without conversion: a method that returns the boxed
                // java.lang.Boolean, or an int, is a mismatch when called for a bool, and any
                // result at all is one when called for void.
                if (!env->IsSameObject(returned, wanted)) {
                    match.returnMismatch = "returns " + l.NameOf(env, returned) + ", called for " +
                                           (kind == bridge::ReturnKind::Bool ? "bool" : "void");
                }
            }
            // Reference types stay, for the instance check of each call's objects.
            for (size_t p = 0; p < params.size(); ++p) {
                if (params[p].kind == Param::Kind::Reference)
                    params[p].type = static_cast<jclass>(env->NewGlobalRef(typeRefs[p]));
            }
            match.params = std::move(params);
            matches.push_back(std::move(match));
        }
        return true;
    };

    const std::string given = KindList(args);
    // From here exactly one outcome is stored: a lookup that threw, nothing that fits, more than
    // one that fits, a single fit with the wrong return type, or the resolved member.
    if (!resolve()) {
        made->error = Fault(cls.name, name, "can't be looked up: " + error);
    } else if (matches.empty()) {
        if (overloads.empty()) {
            made->error = Fault(cls.name, name,
                                constructor   ? "no public constructor"
                                : sawInstance ? "is not static"
                                              : "no such static method");
        } else {
            std::string takes;
            for (const std::string& overload : overloads)
                takes += (takes.empty() ? "" : " or ") + overload;
            made->error = Fault(cls.name, name, "takes " + takes + ", given " + given);
        }
    } else if (matches.size() > 1) {
        // Java's choice of the most specific overload isn't imitated. Given null, an overload on
        // String and one on Object both fit, and so do two on different classes given any object,
        // so the call is refused with both signatures named.
        std::string which;
        for (const Match& match : matches)
            which += (which.empty() ? "" : " and ") + match.signature;
        made->error = Fault(cls.name, name, "ambiguous: " + which + " all take " + given);
    } else if (!matches.front().returnMismatch.empty()) {
        made->error = Fault(cls.name, name, matches.front().returnMismatch);
    } else {
        // The parameters move to the Callable together with their global references, so the loop
        // below deletes only those of matches that weren't chosen.
        made->id = matches.front().id;
        made->params = std::move(matches.front().params);
        matches.clear();
    }
    for (const Match& match : matches)
        DeleteTypes(env, match.params);

    std::lock_guard lock(cls.mutex);
    auto [it, inserted] = cls.callables.emplace(std::move(key), made);
    // Another thread resolved it meanwhile: keep the first.
    if (!inserted)
        DeleteTypes(env, made->params);
    return it->second;
}

// The steps shared by constructors and static methods: an empty result means that id and out are
// ready for the JNI call. The texts from Resolve already start with the class and method; those
// from ToJava don't, so only they are wrapped in Fault.
std::string JniBackend::Prepare(JNIEnv* env, ClassInfo& cls, std::string_view name,
                                std::span<const bridge::Value> args, bridge::ReturnKind kind,
                                bool constructor, jmethodID& id, std::vector<jvalue>& out) {
    auto callable = Resolve(env, cls, name, args, kind, constructor);
    if (!callable->error.empty())
        return callable->error;
    id = callable->id;
    std::string mismatch = ToJava(env, *callable, args, out);
    return mismatch.empty() ? mismatch : Fault(cls.name, name, mismatch);
}

// Needs as many arguments as the callable has parameters, which Resolve has checked. Strings
// become new local references in the caller's frame, which the callers size by the number of
// arguments. Objects are passed as the global references they already have. On failure the text
// names the argument's position, counted from 1.
std::string JniBackend::ToJava(JNIEnv* env, const Callable& callable,
                               std::span<const bridge::Value> args, std::vector<jvalue>& out) {
    out.assign(args.size(), jvalue{});
    for (size_t i = 0; i < args.size(); ++i) {
        const Param& param = callable.params[i];
        const std::string position = "argument " + std::to_string(i + 1);
        // Comes before the test for objects, since an ObjectRef with id 0 has no entry and would
        // be reported as released.
        if (IsNull(args[i])) {
            out[i].l = nullptr;
        } else if (const bool* flag = std::get_if<bool>(&args[i])) {
            out[i].z = *flag ? JNI_TRUE : JNI_FALSE;
        } else if (const auto* text = std::get_if<std::string>(&args[i])) {
            out[i].l = NewJavaString(env, *text);
            std::string error;
            if (m_lang->Threw(env, error))
                return position + ": " + error;
        } else {
            Entry entry;
            if (!Lookup(std::get<bridge::ObjectRef>(args[i]).id, entry))
                return position + " is a released reference";
            // The cached resolution only knows that some object was given, and the next call with
            // the same key may bring one of another class. JNI doesn't check argument types
            // itself, so a wrong object has to be stopped here.
            if (!env->IsInstanceOf(entry.global, param.type)) {
                jclass actual = env->GetObjectClass(entry.global);
                std::string actualName = m_lang->NameOf(env, actual);
                env->DeleteLocalRef(actual);
                return position + " must be " + param.typeName + ", given " + actualName;
            }
            out[i].l = entry.global;
        }
    }
    return {};
}

Result<RefId> JniBackend::FindClass(std::string_view className) {
    EnvScope scope(m_link);
    if (!scope)
        return Result<RefId>::Fail(scope.Error());
    LocalFrame frame(scope.Env(), 2);
    auto info = LoadClass(scope.Env(), className);
    if (!info)
        return Result<RefId>::Fail(info.Error());
    // The number gets a global reference of its own, so releasing it leaves the cached ClassInfo
    // intact for the next lookup.
    return Result<RefId>::Ok(Adopt(scope.Env(), info.Value()->global, info.Value()));
}

Result<RefId> JniBackend::NewObject(RefId classRef, std::span<const bridge::Value> args) {
    using R = Result<RefId>;
    EnvScope scope(m_link);
    if (!scope)
        return R::Fail(scope.Error());
    JNIEnv* env = scope.Env();
    auto info = ClassAt(classRef);
    if (!info)
        return R::Fail(info.Error());
    ClassInfo& cls = *info.Value();
    LocalFrame frame(env, args.size() + 2);
    jmethodID id = nullptr;
    std::vector<jvalue> values;
    // Constructors take the same path under JNI's name "<init>" and count as void, so their keys
    // look like "<init>(s)V" and can't clash with a method's.
    const std::string unfit =
        Prepare(env, cls, "<init>", args, bridge::ReturnKind::Void, true, id, values);
    if (!unfit.empty())
        return R::Fail(unfit);
    jobject made = env->NewObjectA(cls.global, id, values.data());
    std::string error;
    if (m_lang->Threw(env, error))
        return R::Fail(Fault(cls.name, "<init>", error));
    // Adopted without class info, so the number stands for an instance: ClassOf accepts it and
    // ClassAt refuses it.
    return R::Ok(Adopt(env, made));
}

Result<RefId> JniBackend::ClassOf(RefId objectRef) {
    using R = Result<RefId>;
    Entry entry;
    if (!Lookup(objectRef, entry))
        return R::Fail("not an object reference");
    // Only a class reference carries class info. Such a number is refused, so the caller doesn't
    // get java.lang.Class as its class.
    if (entry.cls)
        return R::Fail("class " + entry.cls->name + " is not an instance");
    EnvScope scope(m_link);
    if (!scope)
        return R::Fail(scope.Error());
    JNIEnv* env = scope.Env();
    LocalFrame frame(env, 4);
    jclass cls = env->GetObjectClass(entry.global);
    // The class may come from any loader, so its info isn't marked as found by name; LoadClass
    // marks it if the app's loader later gives the same class.
    auto info = InfoFor(env, cls, m_lang->NameOf(env, cls));
    return R::Ok(Adopt(env, cls, std::move(info)));
}

Result<bridge::Returned> JniBackend::CallStatic(RefId classRef, std::string_view method,
                                                std::span<const bridge::Value> args,
                                                bridge::ReturnKind kind) {
    using R = Result<bridge::Returned>;
    EnvScope scope(m_link);
    if (!scope)
        return R::Fail(scope.Error());
    JNIEnv* env = scope.Env();
    auto info = ClassAt(classRef);
    if (!info)
        return R::Fail(info.Error());
    ClassInfo& cls = *info.Value();
    LocalFrame frame(env, args.size() + 2);
    jmethodID id = nullptr;
    std::vector<jvalue> values;
    if (std::string unfit = Prepare(env, cls, method, args, kind, false, id, values);
        !unfit.empty())
        return R::Fail(unfit);
    bridge::Returned returned;
    if (kind == bridge::ReturnKind::Bool) {
        // With an exception pending the value means nothing, so it is returned only after the
        // Threw check below has found none.
        returned = env->CallStaticBooleanMethodA(cls.global, id, values.data()) != 0;
    } else {
        env->CallStaticVoidMethodA(cls.global, id, values.data());
    }
    std::string error;
    if (m_lang->Threw(env, error))
        return R::Fail(Fault(cls.name, method, error));
    return R::Ok(returned);
}

Result<RefId> JniBackend::GetStaticObject(RefId classRef, std::string_view field) {
    using R = Result<RefId>;
    EnvScope scope(m_link);
    if (!scope)
        return R::Fail(scope.Error());
    JNIEnv* env = scope.Env();
    auto info = ClassAt(classRef);
    if (!info)
        return R::Fail(info.Error());
    ClassInfo& cls = *info.Value();
    LocalFrame frame(env, 4);
    // Only the field's id or its error is cached. The value is read from Java on each call, so a
    // field that changes is seen.
    ClassInfo::Field resolved;
    bool cached = false;
    {
        std::lock_guard lock(cls.mutex);
        if (auto found = cls.fields.find(field); found != cls.fields.end()) {
            resolved = found->second;
            cached = true;
        }
    }
    if (!cached) {
        std::string error;
        jstring name = NewJavaString(env, field);
        jobject reflected =
            name ? env->CallObjectMethod(cls.global, m_lang->getField, name) : nullptr;
        // Class.getField throws when there is no public field of that name, so both an exception
        // and a null end up as the same "no static field" message.
        if (m_lang->Threw(env, error) || !reflected) {
            resolved.error = cls.name + " has no static field " + std::string(field);
        } else {
            const Lang& l = *m_lang;
            jint modifiers = 0;
            jclass type = nullptr;
            bool primitive = false;
            // Each group makes one call and then checks it, and the first exception ends the
            // chain. So getType isn't called after a failed getModifiers, and type is set before
            // isPrimitive uses it.
            const bool threw =
                (modifiers = env->CallIntMethod(reflected, l.fieldModifiers),
                 l.Threw(env, error)) ||
                (type = static_cast<jclass>(env->CallObjectMethod(reflected, l.fieldType)),
                 l.Threw(env, error)) ||
                (primitive = env->CallBooleanMethod(type, l.isPrimitive) == JNI_TRUE,
                 l.Threw(env, error));
            if (threw) {
                resolved.error = Fault(cls.name, field, error);
            } else if ((modifiers & kStaticModifier) == 0 || primitive) {
                resolved.error = cls.name + " has no static object field " + std::string(field);
            } else {
                resolved.id = env->FromReflectedField(reflected);
            }
        }
        std::lock_guard lock(cls.mutex);
        // If another thread got here first, emplace keeps its entry, and this call goes on with
        // its own copy.
        cls.fields.emplace(std::string(field), resolved);
    }
    if (!resolved.error.empty())
        return R::Fail(resolved.error);
    jobject value = env->GetStaticObjectField(cls.global, resolved.id);
    // A field that holds null succeeds with reference 0, so it differs from a failed lookup.
    return R::Ok(Adopt(env, value));
}

Result<RefId> JniBackend::NewProxy(std::string_view interfaceName,
                                   std::weak_ptr<bridge::InterfaceProxy> target) {
    using R = Result<RefId>;
    EnvScope scope(m_link);
    if (!scope)
        return R::Fail(scope.Error());
    JNIEnv* env = scope.Env();
    LocalFrame frame(env, 8);
    auto info = LoadClass(env, interfaceName);
    if (!info)
        return R::Fail(info.Error());
    const Lang& l = *m_lang;
    std::string error;
    const jboolean isInterface = env->CallBooleanMethod(info.Value()->global, l.isInterface);
    if (l.Threw(env, error))
        return R::Fail(std::string(interfaceName) + ": " + error);
    if (!isInterface)
        return R::Fail(std::string(interfaceName) + " is not an interface");

    // Registered before the handler is made, because the handler's constructor takes the number.
    // The weak pointer to this backend lets a call that comes in after its end be answered with an
    // error.
    const std::uint64_t peer = Peers().Add({std::move(target), weak_from_this()});
    jstring name = NewJavaString(env, interfaceName);
    // From here to the proxy each step runs only if the one before gave something, so no JNI call
    // is made with an exception pending and a single check at the end covers them all.
    jobject handler =
        name ? env->NewObject(l.handlerClass, l.handlerInit, static_cast<jlong>(peer), name)
             : nullptr;
    // An array of one element, filled with the interface itself.
    jobjectArray interfaces =
        handler ? env->NewObjectArray(1, l.classClass, info.Value()->global) : nullptr;
    jobject proxy = interfaces ? env->CallStaticObjectMethod(l.proxyClass, l.newProxyInstance,
                                                             l.loader, interfaces, handler)
                               : nullptr;
    if (l.Threw(env, error) || !proxy) {
        // No handler will use the number any more, so its entry is taken out instead of staying in
        // the process-wide table.
        Peers().Remove(peer);
        return R::Fail("a proxy of " + std::string(interfaceName) + " can't be made: " + error);
    }
    // The peer number is stored with the reference, so releasing the reference also cuts the proxy
    // off from its target, even if Java still holds the proxy.
    return R::Ok(Adopt(env, proxy, nullptr, peer));
}

// Returns a text in each case, since there is no error result: a number that isn't in the table
// reads "null", and a failure is put in parentheses. The object's own toString runs, which is Java
// code that can throw.
std::string JniBackend::Describe(RefId ref) {
    Entry entry;
    if (!Lookup(ref, entry))
        return "null";
    EnvScope scope(m_link);
    if (!scope)
        return "(" + scope.Error() + ")";
    JNIEnv* env = scope.Env();
    LocalFrame frame(env, 2);
    auto text = static_cast<jstring>(env->CallObjectMethod(entry.global, m_lang->toString));
    std::string error;
    if (m_lang->Threw(env, error))
        return "(toString failed: " + error + ")";
    if (!text)
        return "null";
    std::string result = ToUtf8(env, text);
    if (m_lang->Threw(env, error))
        return "(toString failed: " + error + ")";
    return result;
}

void JniBackend::Release(RefId ref) {
    Entry entry;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_refs.find(ref);
        if (found == m_refs.end())
            return;
        // Taken out under the lock, so if a number is released twice, even from two threads, only
        // one of them finds the entry and deletes the global reference. The Java side is dealt
        // with after the lock is released.
        entry = std::move(found->second);
        m_refs.erase(found);
    }
    // Done before the VM is asked for, so the proxy is cut off from its target even if the VM is
    // already gone.
    if (entry.peer)
        Peers().Remove(entry.peer);
    EnvScope scope(m_link);
    if (scope)
        scope.Env()->DeleteGlobalRef(entry.global);
}

Result<void> JniBackend::RegisterNatives(std::string_view className,
                                         std::span<const JNINativeMethod> methods) {
    EnvScope scope(m_link);
    if (!scope)
        return Result<void>::Fail(scope.Error());
    JNIEnv* env = scope.Env();
    LocalFrame frame(env, 2);
    // Loading the class runs its static initializers, which happens before the natives are bound,
    // so an initializer must not call one of them.
    auto info = LoadClass(env, className);
    if (!info)
        return Result<void>::Fail(info.Error());
    std::string error;
    if (env->RegisterNatives(info.Value()->global, methods.data(),
                             static_cast<jint>(methods.size())) != 0) {
        if (!m_lang->Threw(env, error))
            error = "RegisterNatives failed";
        return Result<void>::Fail(std::string(className) + ": " + error);
    }
    return Result<void>::Ok();
}

std::string JniBackend::InvokeFromJava(JNIEnv* env, bridge::InterfaceProxy& target,
                                       std::string_view method, jobjectArray args) {
    std::vector<bridge::Value> values;
    std::vector<RefId> lent;  // objects lent to the app for this call only
    {
        EnvScope scope(m_link);
        if (!scope)
            return scope.Error();
        // Java passes a proxy's handler null, not an empty array, for a method without parameters.
        const jsize count = args ? env->GetArrayLength(args) : 0;
        values.reserve(static_cast<size_t>(count));
        for (jsize i = 0; i < count; ++i) {
            // A frame for each argument, so a long argument list doesn't pile up local references.
            // An adopted object has its global reference by the time the frame goes.
            LocalFrame frame(env, 2);
            jobject arg = env->GetObjectArrayElement(args, i);
            std::string error;
            if (m_lang->Threw(env, error))
                return error;
            if (!arg) {
                values.emplace_back(bridge::Null{});
            } else if (env->IsInstanceOf(arg, m_lang->stringClass)) {
                values.emplace_back(ToUtf8(env, static_cast<jstring>(arg)));
            } else if (env->IsInstanceOf(arg, m_lang->booleanClass)) {
                // A boxed Boolean becomes a plain bool. Other boxes, such as Integer, have no
                // bridge value of their own and are lent as objects.
                values.emplace_back(env->CallBooleanMethod(arg, m_lang->booleanValue) != 0);
            } else {
                RefId ref = Adopt(env, arg);
                lent.push_back(ref);
                values.emplace_back(bridge::ObjectRef{ref});
            }
            if (m_lang->Threw(env, error))
                return error;
        }
    }
    // Outside the scope: the app's handler may take its time, and the VM's end must not wait
    // for it.
    Result<void> invoked = target.Invoke(method, values);
    // Released once the app's handler has returned, so the ObjectRefs it was given stop working
    // then, even if it has kept copies of them.
    for (RefId ref : lent)
        Release(ref);
    // An empty text means success, which NativeInvoke hands to Java as null.
    return invoked ? std::string() : invoked.Error();
}

}  // namespace jni

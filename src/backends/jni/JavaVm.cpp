/*
 * Starts the process's one Java VM from a libjvm loaded at run time, and ends it with the JavaVm
 * object. Start checks the jars, finds JNI_CreateJavaVM through LoadLibrary, creates the VM under
 * a UTF-8 environment and builds a class loader over the jars. From then on the VmLink is how
 * other code reaches the VM, and the destructor marks it gone before destroying the VM. What the
 * VM prints comes in through PrintHook, which gathers it into lines under the lock that Messages
 * also takes.
 */
#include "backends/jni/JavaVm.h"

#include <dlfcn.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "backends/jni/JniStrings.h"
#include "backends/jni/VmLink.h"
#include "platform/engine/Log.h"

#ifndef ADDON_JVM_LIBRARY
#define ADDON_JVM_LIBRARY ""
#endif

namespace jni {

namespace {

using CreateJavaVm = jint(JNICALL*)(JavaVM**, void**, void*);

// What the VM prints arrives in pieces; whole lines go to the log.
struct VmOutput {
    std::mutex mutex;
    // The text after the last newline, waiting for the piece that completes it.
    std::string partial;
    // Complete lines, kept for Messages and only added to.
    std::vector<std::string> lines;
};

VmOutput& Output() {
    static auto* output = new VmOutput;  // the VM may print until the process ends
    return *output;
}

jint JNICALL PrintHook(FILE*, const char* format, va_list args) {
    char buffer[2048];
    va_list copy;
    // Formatting uses up a va_list, so it works on a copy and the caller's stays as it was.
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (n < 0)
        return n;
    // Filled under the lock but logged after it is released, so a slow log holds up neither
    // another printing thread nor Messages.
    std::vector<std::string> complete;
    {
        VmOutput& out = Output();
        std::lock_guard lock(out.mutex);
        // vsnprintf returns the length the full text would have had, not what it wrote. For a text
        // of 3000 characters n is 3000 while the buffer holds 2047, so the smaller number is the
        // one to append.
        out.partial.append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
        size_t newline;
        // One piece can hold several lines or none: "a\nb\nc" gives the lines "a" and "b" and
        // leaves "c" in partial. Empty lines are dropped.
        while ((newline = out.partial.find('\n')) != std::string::npos) {
            std::string line = out.partial.substr(0, newline);
            out.partial.erase(0, newline + 1);
            if (!line.empty()) {
                out.lines.push_back(line);
                complete.push_back(std::move(line));
            }
        }
    }
    for (const std::string& line : complete)
        engine::Log::Warning("Java VM: " + line);
    return n;
}

// Java names files in the encoding of the environment's locale, and a phone's is UTF-8. Under a
// locale that isn't (no LANG means "C", that is ASCII) every name outside ASCII would be refused,
// so the VM starts under C.UTF-8 and the environment is put back right after. The VM itself
// leaves the process's locale as it was.
class Utf8LocaleForVm {
public:
    Utf8LocaleForVm() {
        // The locale is opened as an object of its own, so looking at its encoding leaves the
        // process's locale alone. A locale that can't be opened gives null and counts as not
        // UTF-8.
        locale_t current = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        const bool utf8 = current && std::strcmp(::nl_langinfo_l(CODESET, current), "UTF-8") == 0;
        if (current)
            ::freelocale(current);
        if (utf8)
            return;
        // LC_ALL takes precedence over LC_CTYPE and LANG, so it is the one variable to change and
        // to restore. m_saved stays without a value if LC_ALL wasn't set, and the destructor then
        // removes it again instead of setting it.
        if (const char* all = std::getenv("LC_ALL"))
            m_saved = all;
        m_changed = ::setenv("LC_ALL", "C.UTF-8", 1) == 0;
    }
    ~Utf8LocaleForVm() {
        if (!m_changed)
            return;
        if (m_saved)
            ::setenv("LC_ALL", m_saved->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
    Utf8LocaleForVm(const Utf8LocaleForVm&) = delete;
    Utf8LocaleForVm& operator=(const Utf8LocaleForVm&) = delete;

private:
    std::optional<std::string> m_saved;
    bool m_changed = false;
};

// Reads one system property, or "?" when a step fails. Each step runs only if the one before gave
// something, and an exception left by any of them is cleared before the frame is popped, so the
// caller's next JNI call is allowed.
std::string SystemProperty(JNIEnv* env, const char* name) {
    std::string value = "?";
    env->PushLocalFrame(4);
    jclass system = env->FindClass("java/lang/System");
    jmethodID property = system ? env->GetStaticMethodID(system, "getProperty",
                                                         "(Ljava/lang/String;)Ljava/lang/String;")
                                : nullptr;
    jstring key = property ? env->NewStringUTF(name) : nullptr;
    auto text =
        key ? static_cast<jstring>(env->CallStaticObjectMethod(system, property, key)) : nullptr;
    if (!env->ExceptionCheck() && text)
        value = ToUtf8(env, text);
    env->ExceptionClear();
    env->PopLocalFrame(nullptr);
    return value;
}

std::mutex g_startMutex;
// Guarded by g_startMutex. Set after the first attempt, whether or not it worked, and not reset
// when the VM is destroyed.
bool g_started = false;

// Tries the candidates in order and returns the first JNI_CreateJavaVM found. A path given by the
// caller is the only candidate; otherwise the build's path comes before the one under JAVA_HOME.
// The reason for each failed candidate is collected, joined with "; ", so the final error covers
// them all.
bridge::Result<CreateJavaVm> LoadLibrary(const std::filesystem::path& given) {
    std::vector<std::filesystem::path> tries;
    if (!given.empty()) {
        tries.push_back(given);
    } else {
        if (*ADDON_JVM_LIBRARY)
            tries.emplace_back(ADDON_JVM_LIBRARY);
        if (const char* home = std::getenv("JAVA_HOME"); home && *home)
            tries.push_back(std::filesystem::path(home) / "lib" / "server" / "libjvm.so");
    }
    std::string errors;
    for (const auto& path : tries) {
        // Global, as the JDK's own launcher loads it: its libraries resolve against it.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            errors += std::string(errors.empty() ? "" : "; ") + ::dlerror();
            continue;
        }
        if (void* create = ::dlsym(handle, "JNI_CreateJavaVM"))
            return bridge::Result<CreateJavaVm>::Ok(reinterpret_cast<CreateJavaVm>(create));
        errors += (errors.empty() ? "" : "; ") + path.string() + " has no JNI_CreateJavaVM";
    }
    if (tries.empty())
        errors = "no libjvm is known: set JAVA_HOME";
    return bridge::Result<CreateJavaVm>::Fail("the Java VM can't be loaded: " + errors);
}

// A java.net.URLClassLoader over the jars, its parent the system class loader. Null, with the
// reason in `error`, if it can't be made.
jobject NewClassLoader(JNIEnv* env, const std::vector<std::filesystem::path>& jars,
                       std::string& error) {
    // The local references made below belong to this frame and go with it on each way out, so only
    // the global reference made at the end outlives the function.
    env->PushLocalFrame(static_cast<jint>(jars.size() + 16));
    jobject loader = nullptr;
    jclass fileClass = env->FindClass("java/io/File");
    jclass uriClass = env->FindClass("java/net/URI");
    jclass urlClass = env->FindClass("java/net/URL");
    jclass loaderClass = env->FindClass("java/net/URLClassLoader");
    jclass baseLoader = env->FindClass("java/lang/ClassLoader");
    jmethodID fileInit =
        fileClass ? env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V") : nullptr;
    jmethodID toUri =
        fileClass ? env->GetMethodID(fileClass, "toURI", "()Ljava/net/URI;") : nullptr;
    jmethodID toUrl = uriClass ? env->GetMethodID(uriClass, "toURL", "()Ljava/net/URL;") : nullptr;
    jmethodID loaderInit =
        loaderClass
            ? env->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;Ljava/lang/ClassLoader;)V")
            : nullptr;
    jmethodID systemLoader = baseLoader ? env->GetStaticMethodID(baseLoader, "getSystemClassLoader",
                                                                 "()Ljava/lang/ClassLoader;")
                                        : nullptr;
    if (env->ExceptionCheck() || !fileInit || !toUri || !toUrl || !loaderInit || !systemLoader) {
        env->ExceptionClear();
        error = "the JDK's class loader classes are missing";
        env->PopLocalFrame(nullptr);
        return nullptr;
    }
    // Every call is checked before the next one: JNI allows no call with an exception pending.
    auto threw = [env] {
        if (!env->ExceptionCheck())
            return false;
        env->ExceptionClear();
        return true;
    };
    jobjectArray urls = env->NewObjectArray(static_cast<jsize>(jars.size()), urlClass, nullptr);
    bool failed = threw() || !urls;
    for (size_t i = 0; !failed && i < jars.size(); ++i) {
        jstring path = NewJavaString(env, jars[i].string());
        jobject file = nullptr, uri = nullptr, url = nullptr;
        // The path becomes a File, then a URI, then a URL, and each step runs only if the one
        // before gave an object and threw nothing. Going through the URI escapes the path: a space
        // in a jar's name becomes %20.
        const bool made = !threw() && path && (file = env->NewObject(fileClass, fileInit, path)) &&
                          !threw() && (uri = env->CallObjectMethod(file, toUri)) && !threw() &&
                          (url = env->CallObjectMethod(uri, toUrl)) && !threw();
        if (!made) {
            error = "the class path entry " + jars[i].string() + " can't be read";
            env->PopLocalFrame(nullptr);
            return nullptr;
        }
        env->SetObjectArrayElement(urls, static_cast<jsize>(i), url);
        failed = threw();
    }
    jobject parent = failed ? nullptr : env->CallStaticObjectMethod(baseLoader, systemLoader);
    // If there is no parent, threw() isn't reached here and an exception may still be pending; the
    // check below clears it.
    jobject made =
        (parent && !threw()) ? env->NewObject(loaderClass, loaderInit, urls, parent) : nullptr;
    if (threw() || !made) {
        error = "the app's class loader can't be made";
    } else {
        // Passes to the caller: Start hands it to the JavaVm, whose destructor deletes it.
        loader = env->NewGlobalRef(made);
    }
    env->PopLocalFrame(nullptr);
    return loader;
}

}  // namespace

bridge::Result<std::shared_ptr<JavaVm>> JavaVm::Start(const JavaVmOptions& options) {
    using R = bridge::Result<std::shared_ptr<JavaVm>>;
    // The jars and the library are checked before g_started is touched, so Start can be called
    // again after either is missing. Once creation has been tried there is no second chance.
    for (const auto& jar : options.classPath) {
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(jar, ignored))
            return R::Fail("the app's Java classes are missing: " + jar.string());
    }
    auto create = LoadLibrary(options.library);
    if (!create)
        return R::Fail(create.Error());
    // Held to the end of Start, so two threads can't both find g_started false.
    std::lock_guard lock(g_startMutex);
    if (g_started)
        return R::Fail("a Java VM was started in this process already; HotSpot allows one");

    // No signal handlers of the VM's for the app's own signals (Ctrl-C ends the app); one
    // collector thread and the quick compiler, since the Java side does little; an empty system
    // class path, so the app's classes are found only through their own loader.
    std::vector<std::string> texts = {
        "-Xrs",    "-XX:+UseSerialGC",  "-XX:TieredStopAtLevel=1", "-XX:-UsePerfData",
        "-Xmx64m", "-Djava.class.path="};
    // The caller's options follow the defaults, and HotSpot takes the last of a repeated one:
    // "-Xmx128m" here wins over "-Xmx64m".
    texts.insert(texts.end(), options.vmOptions.begin(), options.vmOptions.end());
    // These entries point into the strings of texts, so texts must not change or go away before
    // the VM is created.
    std::vector<JavaVMOption> vmOptions;
    for (const std::string& text : texts)
        vmOptions.push_back({const_cast<char*>(text.c_str()), nullptr});
    vmOptions.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&PrintHook)});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    // An option the VM doesn't know makes the start fail instead of being skipped.
    args.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    void* env = nullptr;
    jint created = JNI_ERR;
    {
        Utf8LocaleForVm utf8;
        created = create.Value()(&vm, &env, &args);
    }
    // Whatever happened, HotSpot won't take a second attempt.
    g_started = true;
    if (created != JNI_OK)
        return R::Fail("the Java VM did not start (" + std::to_string(created) + ")");
    auto* jenv = static_cast<JNIEnv*>(env);
    auto link = std::make_shared<VmLink>(vm);
    std::string error;
    jobject loader = NewClassLoader(jenv, options.classPath, error);
    if (!loader) {
        // The VM is up but of no use without the loader, so it is taken down again here; no JavaVm
        // exists yet to do it.
        link->MarkGone();
        vm->DestroyJavaVM();
        return R::Fail(error);
    }
    if (const std::string names = SystemProperty(jenv, "sun.jnu.encoding"); names != "UTF-8") {
        engine::Log::Warning("Java VM: file names are in " + names +
                             ", so names outside it can't be used");
    }
    return R::Ok(std::shared_ptr<JavaVm>(
        new JavaVm(std::move(link), loader, SystemProperty(jenv, "java.version"))));
}

JavaVm::JavaVm(std::shared_ptr<VmLink> link, jobject loader, std::string version)
    : m_link(std::move(link)), m_loader(loader), m_version(std::move(version)) {}

JavaVm::~JavaVm() {
    {
        // The block closes this scope before the link is marked gone, so the destructor's own use
        // of the VM is over when the VM is ended.
        EnvScope scope(m_link);
        if (scope)
            scope.Env()->DeleteGlobalRef(m_loader);
    }
    m_link->MarkGone();
    m_link->Vm()->DestroyJavaVM();
}

std::vector<std::string> JavaVm::Messages() {
    VmOutput& out = Output();
    std::lock_guard lock(out.mutex);
    return out.lines;
}

}  // namespace jni

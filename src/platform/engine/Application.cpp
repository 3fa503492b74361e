/*
 * Keeps the app's process-wide settings, preferences, quit requests and opened addresses in one
 * state object that the static methods read and change. Changing the data path drops the
 * preferences, and the next Prefs call loads them from the new folder. Quitting uses a plain flag
 * and an atomic one for signal handlers: either requests it, and ResetQuit clears both. The state
 * object has no lock, so its users must not touch it from several threads at once.
 */
#include "platform/engine/Application.h"

#include <atomic>
#include <memory>

#include "platform/engine/Log.h"
#include "platform/storage/PlayerPrefs.h"

namespace engine {

namespace {
struct AppState {
    std::string identifier = "com.addonshowcase.app";
    PlatformKind platform = PlatformKind::Desktop;
    std::string dataPath;
    std::string assetsPath;
    bool quit = false;
    std::function<void(const std::string&)> opener;
    std::vector<std::string> opened;
    std::unique_ptr<PlayerPrefs> prefs;
};

// Apart from the rest: a signal handler may set it at any moment.
std::atomic<bool> s_quitFromSignal{false};
// A lock inside the store could deadlock when the signal interrupts the thread that holds it, so
// the build stops where atomic<bool> would need one.
static_assert(std::atomic<bool>::is_always_lock_free);

// Built on the first call, so it is also ready for code that runs during static initialization.
AppState& State() {
    static AppState state;
    return state;
}
}  // namespace

const std::string& Application::Identifier() {
    return State().identifier;
}
void Application::SetIdentifier(std::string identifier) {
    State().identifier = std::move(identifier);
}

PlatformKind Application::Platform() {
    return State().platform;
}
void Application::SetPlatform(PlatformKind kind) {
    State().platform = kind;
}

const std::string& Application::PersistentDataPath() {
    return State().dataPath;
}
void Application::SetPersistentDataPath(std::string path) {
    State().dataPath = std::move(path);
    // The preferences got their file path when they were made, so they must go for the new path to
    // count. A reference from an earlier Prefs() dangles after this.
    State().prefs.reset();
}

PlayerPrefs& Application::Prefs() {
    auto& state = State();
    if (!state.prefs) {
        state.prefs = std::make_unique<PlayerPrefs>(state.dataPath + "/prefs.json");
        state.prefs->Load();
    }
    return *state.prefs;
}

const std::string& Application::AssetsPath() {
    return State().assetsPath;
}
void Application::SetAssetsPath(std::string path) {
    State().assetsPath = std::move(path);
}

std::string Application::AssetsUrl(const std::string& relative) {
    // Every byte but the unreserved ones and '/' is escaped, so a folder named "a b", "a#b" or
    // "a%41" reads as itself.
    const std::string path = State().assetsPath + "/" + relative;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    url.reserve(url.size() + path.size());
    for (const char c : path) {
        // char may be signed, and a negative value would index outside kHex. As unsigned, byte
        // 0xE9 gives 14 and 9, so it is written as "%E9".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved || c == '/') {
            url.push_back(c);
        } else {
            url.push_back('%');
            url.push_back(kHex[byte >> 4]);
            url.push_back(kHex[byte & 0xF]);
        }
    }
    return url;
}

void Application::Quit() {
    State().quit = true;
}
void Application::QuitFromSignal() noexcept {
    // Relaxed order is enough, since the flag publishes no other data.
    s_quitFromSignal.store(true, std::memory_order_relaxed);
}
bool Application::IsQuitRequested() {
    return State().quit || s_quitFromSignal.load(std::memory_order_relaxed);
}
bool Application::IsQuitFromSignal() {
    return s_quitFromSignal.load(std::memory_order_relaxed);
}
void Application::ResetQuit() {
    State().quit = false;
    s_quitFromSignal.store(false, std::memory_order_relaxed);
}

void Application::OpenUrl(const std::string& url) {
    auto& state = State();
    // Recorded before the opener runs, so the address is listed even when no opener is set or the
    // opener throws.
    state.opened.push_back(url);
    Log::Info("Open URL: " + url);
    if (state.opener)
        state.opener(url);
}

void Application::SetUrlOpener(std::function<void(const std::string&)> opener) {
    State().opener = std::move(opener);
}

const std::vector<std::string>& Application::OpenedUrls() {
    return State().opened;
}
void Application::ClearOpenedUrls() {
    State().opened.clear();
}

}  // namespace engine

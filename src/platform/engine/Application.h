#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class PlayerPrefs;

enum class PlatformKind { Android, Desktop };

// The running app as the platform sees it: its identifier, its kind, quitting and opening an
// address with the system. Settings come from the command line.
class Application {
public:
    static const std::string& Identifier();
    static void SetIdentifier(std::string identifier);

    static PlatformKind Platform();
    static void SetPlatform(PlatformKind kind);

    static const std::string& PersistentDataPath();
    static void SetPersistentDataPath(std::string path);
    // The read-only asset folder, read through web requests as a file:// address; AssetsUrl
    // percent-encodes the path.
    static const std::string& AssetsPath();
    static void SetAssetsPath(std::string path);
    static std::string AssetsUrl(const std::string& relative);

    // The player preferences, kept as one file in the persistent data folder. Loaded on first use;
    // a new data folder starts a new set.
    static PlayerPrefs& Prefs();

    // Asks the frame loop to end after the current frame.
    static void Quit();
    // The same from a signal handler (async-signal-safe).
    static void QuitFromSignal() noexcept;
    static bool IsQuitRequested();
    static bool IsQuitFromSignal();
    static void ResetQuit();

    // Hands an address (web or mailto:) to the system. Every address is also recorded and logged,
    // so headless runs and tests can see what would have opened.
    static void OpenUrl(const std::string& url);
    static void SetUrlOpener(std::function<void(const std::string&)> opener);
    static const std::vector<std::string>& OpenedUrls();
    static void ClearOpenedUrls();
};

}  // namespace engine

/*
 * Works out which folders an app keeps its data in and loads its assets from, using environment
 * variables and the executable's location. The data folder is only named, not checked or created;
 * the assets folder is looked for on disk.
 */
#include "platform/storage/Paths.h"

#include <cstdlib>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// An unset, empty or relative variable is treated as absent.
const char* AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return nullptr;
    return value;
}

}  // namespace

fs::path Paths::DefaultDataDir(std::string_view appName) {
    if (const char* xdg = AbsoluteEnv("XDG_DATA_HOME"))
        return fs::path(xdg) / appName;
    if (const char* home = AbsoluteEnv("HOME"))
        return fs::path(home) / ".local" / "share" / appName;
    return fs::path("/tmp") / appName;
}

fs::path Paths::DefaultAssetsDir(const fs::path& executablePath, const fs::path& sourceTreeAssets) {
    fs::path besideBinary = executablePath.parent_path() / "assets";
    std::error_code ec;
    // The empty-parent test comes first, as a bare `game` would otherwise probe `assets` in the
    // working folder. With `ec`, a failed probe counts as no folder instead of throwing.
    if (!executablePath.parent_path().empty() && fs::is_directory(besideBinary, ec))
        return besideBinary;
    return sourceTreeAssets;
}

}  // namespace engine

#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

class Paths {
public:
    // `$XDG_DATA_HOME/<appName>`, else `$HOME/.local/share/<appName>`, else `/tmp/<appName>`.
    // Relative or empty variables are ignored, as the XDG rules require.
    static std::filesystem::path DefaultDataDir(std::string_view appName);

    // `<folder of executablePath>/assets` if that folder exists (a symlink to one counts), else
    // `sourceTreeAssets`. Pass an absolute executable path (e.g. /proc/self/exe resolved):
    // a bare argv[0] found through PATH has no folder.
    static std::filesystem::path DefaultAssetsDir(const std::filesystem::path& executablePath,
                                                  const std::filesystem::path& sourceTreeAssets);
};

}  // namespace engine

#pragma once

// The store pictures of `publish shots`: the app's main screens laid out headless, as the layout
// checks see them, per language and per screen size, named OUT/<lang>/<WxH>/NN-<screen>.png.

#include <filesystem>
#include <string>
#include <vector>

#include "app/SceneLook.h"

namespace publish {

struct ShotsOptions {
    std::string assetsDir;
    std::vector<look::ScreenSize> sizes;
    std::vector<std::string> languages{look::kLanguages.begin(), look::kLanguages.end()};
    std::filesystem::path out;
};

// "en" for English, "ru" for Russian, else the name in lower case.
std::string LanguageCode(const std::string& language);

// False, with `error` naming what failed, at the first picture that can't be made; what was
// written before stays.
bool WriteStoreShots(const ShotsOptions& options, std::vector<std::filesystem::path>& written,
                     std::string& error);

}  // namespace publish

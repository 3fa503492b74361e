#pragma once

// The identity of the app an asset folder makes: its app.json, written by `publish bundle`.
// A folder without one (a test scene) runs as the plain "addon-showcase".

#include <filesystem>
#include <optional>
#include <string>

namespace showcase {

struct AppInfo {
    std::string id = "com.addonshowcase.app";
    std::string nameEn = "addon-showcase";
    std::string nameRu = "addon-showcase";
    std::string versionName;
    int versionCode = 0;
    std::string icon;  // relative to the asset folder; empty without one

    // What the data folder is called: the app id, or "addon-showcase" without an app.json.
    std::string DataFolderName() const;
};

// Nothing, with `error` empty, when the folder holds no app.json; nothing with a reason when it
// holds a broken one.
std::optional<AppInfo> ReadAppInfo(const std::filesystem::path& assetsDir, std::string& error);

}  // namespace showcase

/*
 * Reads the identity in an asset folder's app.json and refuses a file that is too large, nested
 * too deeply or incomplete. Cheap checks come first: file type and size before reading, nesting
 * before parsing, then the fields. A field that can't be used is left empty or zero, and one check
 * near the end refuses the file if a required one is. The name of the data folder follows from the
 * same fields.
 */
#include "app/AppInfo.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "app/Showcase.h"
#include "app/ShowcaseBundle.h"
#include "platform/json/JsonUtility.h"

namespace showcase {

namespace fs = std::filesystem;

namespace {
constexpr std::uintmax_t kMaxBytes = 64 * 1024;
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxText = 256;
}  // namespace

std::string AppInfo::DataFolderName() const {
    // A successful ReadAppInfo never leaves the version code 0, so an app.json that uses the
    // default id still gets a folder named after that id.
    return versionCode == 0 && id == AppInfo{}.id ? "addon-showcase" : id;
}

std::optional<AppInfo> ReadAppInfo(const fs::path& assetsDir, std::string& error) {
    error.clear();
    const fs::path path = assetsDir / kAppInfoFile;
    std::error_code ec;
    // The link itself is looked at, not its target: a symbolic link, even a dangling one, counts
    // as present and is then refused as not regular.
    const auto status = fs::symlink_status(path, ec);
    if (!fs::exists(status))
        return std::nullopt;
    const auto size = fs::is_regular_file(status) ? fs::file_size(path, ec) : kMaxBytes + 1;
    if (ec || size > kMaxBytes) {
        error = "'" + path.string() + "' is not a regular file of at most 64 KB";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    if (!in || engine::JsonUtility::NestsDeeperThan(text, kMaxDepth)) {
        error = "'" + path.string() + "' can't be read";
        return std::nullopt;
    }
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    auto textAt = [&](const nlohmann::json& object, const char* key) -> std::string {
        if (!object.is_object() || !object.contains(key) || !object[key].is_string())
            return {};
        const std::string s = object[key].get<std::string>();
        return s.size() <= kMaxText ? s : std::string();
    };
    AppInfo info;
    // A syntax error makes parse return a discarded value, not an object. That test must come
    // first, since value() throws on anything else.
    if (!doc.is_object() || doc.value("format", 0) != kFormat) {
        error = "'" + path.string() + "' is not an app.json of format 1";
        return std::nullopt;
    }
    info.id = textAt(doc, "id");
    const auto& name = doc.contains("name") ? doc["name"] : nlohmann::json();
    info.nameEn = textAt(name, "en");
    info.nameRu = textAt(name, "ru");
    const auto& version = doc.contains("version") ? doc["version"] : nlohmann::json();
    info.versionName = textAt(version, "name");
    // The range is checked in 64 bits before narrowing to int.
    if (version.is_object() && version.contains("code") && version["code"].is_number_integer() &&
        version["code"].get<std::int64_t>() > 0 &&
        version["code"].get<std::int64_t>() <= 2100000000)
        info.versionCode = version["code"].get<int>();
    info.icon = textAt(doc, "icon");
    // The icon is a file of the asset folder, never one outside it.
    const fs::path icon(info.icon);
    if (icon.is_absolute() ||
        std::any_of(icon.begin(), icon.end(), [](const fs::path& part) { return part == ".."; })) {
        error = "'" + path.string() + "': the icon must be a path inside the asset folder";
        return std::nullopt;
    }
    if (!IsReverseDns(info.id) || info.nameEn.empty() || info.nameRu.empty() ||
        info.versionName.empty() || info.versionCode == 0) {
        error =
            "'" + path.string() + "' lacks a reverse-DNS id, a name in both languages or a version";
        return std::nullopt;
    }
    return info;
}

}  // namespace showcase

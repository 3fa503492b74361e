#pragma once

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace addontest {

struct Entry {
    std::string name;  // a name ending in "/" is a folder
    std::string data;
};

// Writes a zip archive with exactly these entries, names as given (libzip takes "../x" too).
// Entries are stored uncompressed, so a test can find and damage their bytes.
inline void WriteZip(const std::filesystem::path& path, const std::vector<Entry>& entries) {
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        throw std::runtime_error("zip_open failed");
    for (const Entry& entry : entries) {
        if (entry.name.ends_with("/")) {
            zip_dir_add(zip, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
        zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error("zip_file_add failed");
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0)
        throw std::runtime_error("zip_close failed");
}

inline std::string Manifest(const std::string& type) {
    return R"({"format_version": 2, "header": {"name": "Test", "uuid": "1", "version": [1, 0, 0]},
               "modules": [{"type": ")" +
           type + R"(", "uuid": "2", "version": [1, 0, 0]}]})";
}

// A behaviour pack and a resource pack, as the bundled add-on has them.
inline std::vector<Entry> TwoPacks(const std::string& marker = "v1") {
    return {{"BP/manifest.json", Manifest("data")},
            {"BP/functions/hello.mcfunction", "say " + marker},
            {"RP/manifest.json", Manifest("resources")},
            {"RP/texts/en_US.lang", "pack.name=" + marker}};
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// Every regular file below `folder`, as paths relative to it, sorted.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_regular_file()) {
            names.push_back(std::filesystem::relative(it->path(), folder).generic_string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace addontest

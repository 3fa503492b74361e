#pragma once

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace addontest {

struct Entry {
    std::string name;  // a name ending in "/" is a folder
    std::string data = {};
    bool deflate = false;
    // Bytes of zeros to give instead of `data`, made as they are read: large entries without
    // their size in memory.
    std::uint64_t zeros = 0;
    std::string comment = {};
};

namespace detail {

struct Zeros {
    std::uint64_t size;
    std::uint64_t offset = 0;
};

inline zip_int64_t ReadZeros(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* zeros = static_cast<Zeros*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            zeros->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t n = std::min<zip_uint64_t>(length, zeros->size - zeros->offset);
            std::memset(data, 0, n);
            zeros->offset += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = zeros->size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return 2 * sizeof(int);
        case ZIP_SOURCE_FREE:
            delete zeros;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

}  // namespace detail

// Writes a zip archive with exactly these entries, names as given (libzip takes "../x" too).
// Entries are stored uncompressed unless they ask to be deflated, so a test can find and damage
// their bytes.
inline void WriteZip(const std::filesystem::path& path, const std::vector<Entry>& entries) {
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        throw std::runtime_error("zip_open failed");
    for (const Entry& entry : entries) {
        zip_int64_t index = -1;
        if (entry.name.ends_with("/")) {
            index = zip_dir_add(zip, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source =
                entry.zeros > 0
                    ? zip_source_function(zip, detail::ReadZeros, new detail::Zeros{entry.zeros})
                    : zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
            index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(source);
                throw std::runtime_error("zip_file_add failed: " + entry.name + ": " +
                                         zip_strerror(zip));
            }
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                     entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        if (index >= 0 && !entry.comment.empty()) {
            zip_file_set_comment(zip, static_cast<zip_uint64_t>(index), entry.comment.data(),
                                 static_cast<zip_uint16_t>(entry.comment.size()), 0);
        }
    }
    if (zip_close(zip) != 0)
        throw std::runtime_error("zip_close failed");
}

inline constexpr const char* kBpUuid = "0c1a7e3d-5b2f-4c8e-9d6a-1f2e3d4c5b6a";
inline constexpr const char* kRpUuid = "7d9e8f1a-2b3c-4d5e-8f6a-7b8c9d0e1f2a";

inline std::string Manifest(const std::string& type, const std::string& uuid = kBpUuid,
                            const std::string& name = "Test") {
    return R"({"format_version": 2, "header": {"name": ")" + name + R"(", "uuid": ")" + uuid +
           R"(", "version": [1, 0, 0]}, "modules": [{"type": ")" + type +
           R"(", "uuid": "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9", "version": [1, 0, 0]}]})";
}

// A behaviour pack and a resource pack, as the bundled add-on has them.
inline std::vector<Entry> TwoPacks(const std::string& marker = "v1") {
    return {{"BP/manifest.json", Manifest("data", kBpUuid)},
            {"BP/functions/hello.mcfunction", "say " + marker},
            {"RP/manifest.json", Manifest("resources", kRpUuid)},
            {"RP/texts/en_US.lang", "pack.name=" + marker}};
}

// Where the game keeps the two packs of TwoPacks, and the files it then holds.
inline const std::string kBp = std::string("behavior_packs/") + kBpUuid;
inline const std::string kRp = std::string("resource_packs/") + kRpUuid;

inline std::vector<std::string> TwoPacksFiles() {
    return {kBp + "/functions/hello.mcfunction", kBp + "/manifest.json", kRp + "/manifest.json",
            kRp + "/texts/en_US.lang"};
}

// Rewrites the uncompressed size that the local and the central header declare for `name`, so
// the entry inflates to more (or less) than the archive says.
inline void PatchDeclaredSize(std::string& bytes, const std::string& name, std::uint32_t size) {
    auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    int patched = 0;
    for (size_t at = bytes.find("PK\3\4"); at != std::string::npos;
         at = bytes.find("PK\3\4", at + 4)) {
        if (bytes.compare(at + 30, name.size(), name) == 0) {
            put(at + 22);
            ++patched;
        }
    }
    for (size_t at = bytes.find("PK\1\2"); at != std::string::npos;
         at = bytes.find("PK\1\2", at + 4)) {
        if (bytes.compare(at + 46, name.size(), name) == 0) {
            put(at + 24);
            ++patched;
        }
    }
    if (patched != 2)
        throw std::runtime_error("PatchDeclaredSize: " + name + " not found once in each header");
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

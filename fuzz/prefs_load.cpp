// The prefs file load on arbitrary bytes. A valid file within the size and depth limits gives
// exactly its string values and saves back to the same values; a corrupt one, or one over the
// limits, is moved aside untouched and gives empty preferences.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzSupport.h"
#include "JsonDepth.h"
#include "platform/storage/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The one file in the folder besides `except`, or nothing.
fs::path OtherFile(const fs::path& folder, const fs::path& except) {
    fs::path found;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path() != except) {
            found = entry.path();
            ++count;
        }
    }
    return count == 1 ? found : fs::path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::TempFolder folder;
    folder.Empty();
    const std::string_view bytes = fuzz::AsText(data, size);
    const fs::path file = folder.Path() / "prefs.json";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        fuzz::Check(static_cast<bool>(out), "the input can be written");
    }

    engine::PlayerPrefs prefs(file.string());
    prefs.Load();

    // The load's own parser is strict JSON; so is this one.
    const json document = json::parse(bytes, nullptr, false);
    // The parser stops at a NUL byte, the depth limit doesn't: past one only the scan can tell.
    const int maxDepth = engine::PlayerPrefs::kMaxDepth;
    const bool tooDeep = bytes.find('\0') != std::string_view::npos
                             ? fuzz::ScannedDepth(bytes) > maxDepth
                             : !document.is_discarded() && fuzz::ParsedDepth(bytes) > maxDepth;
    if (document.is_discarded() || !document.is_object() ||
        bytes.size() > engine::PlayerPrefs::kMaxFileBytes || tooDeep) {
        fuzz::Check(!fs::exists(file), "a corrupt file is moved away");
        const fs::path aside = OtherFile(folder.Path(), file);
        fuzz::Check(!aside.empty() && aside.filename().string().starts_with("prefs.json.corrupt-"),
                    "a corrupt file is kept beside, under a name that says so");
        fuzz::Check(ReadFile(aside) == bytes, "the moved file is the corrupt file, byte for byte");
        fuzz::Check(!prefs.HasKey(""), "a corrupt file gives empty preferences");
        return 0;
    }

    for (const auto& [key, value] : document.items()) {
        fuzz::Check(prefs.HasKey(key) == value.is_string(), "exactly the string values load");
        if (value.is_string())
            fuzz::Check(prefs.GetString(key, "\x01") == value.get<std::string>(), "value loads");
    }

    const fs::path copy = folder.Path() / "saved" / "prefs.json";
    engine::PlayerPrefs saved(copy.string());
    for (const auto& [key, value] : document.items()) {
        if (value.is_string())
            saved.SetString(key, value.get<std::string>());
    }
    fuzz::Check(saved.Save(), "the values save");
    engine::PlayerPrefs reloaded(copy.string());
    reloaded.Load();
    for (const auto& [key, value] : document.items()) {
        fuzz::Check(reloaded.HasKey(key) == value.is_string(), "exactly the saved keys reload");
        if (value.is_string()) {
            fuzz::Check(reloaded.GetString(key) == value.get<std::string>(),
                        "a value reads back as saved");
        }
    }
    return 0;
}

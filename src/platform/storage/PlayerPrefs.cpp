/*
 * Holds string preferences in a map in memory and exchanges them with one JSON file. Load empties
 * the map, sweeps leftovers, reads and checks the file, then fills the map; a file it rejects is
 * renamed, not deleted. The setters touch only the map, so a change reaches the disk when Save
 * writes the whole map out again. Load and Save apply the same size limit, so that what one writes
 * the other accepts.
 */
#include "platform/storage/PlayerPrefs.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/json/JsonUtility.h"
#include "platform/storage/Files.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Gives 16 characters, largest unit first and fixed in width, so the names of several set-aside
// copies sort by time.
std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Two corruptions within a second must not overwrite the first copy.
std::string FreeCorruptName(const std::string& path) {
    std::string base = path + ".corrupt-" + UtcStamp();
    std::string candidate = base;
    std::error_code ec;
    // symlink_status looks at the name itself, so even a dangling link counts as taken. With the
    // plain name and `-2` both taken, the result ends in `-3`.
    for (int n = 2; fs::symlink_status(candidate, ec).type() != fs::file_type::not_found; ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

// Returns an empty string when the bytes form a JSON object, else why they do not.
std::string ParseObject(const std::vector<std::uint8_t>& bytes, nlohmann::json& document) {
    // The depth is measured on the raw text, so a document nested too deeply never gets as far as
    // the parser.
    if (JsonUtility::NestsDeeperThan(Files::AsText(bytes), PlayerPrefs::kMaxDepth))
        return "nested deeper than " + std::to_string(PlayerPrefs::kMaxDepth) + " levels";
    try {
        document = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::parse_error& e) {
        // parse_error derives from exception, so its handler has to stand first for the byte
        // position to be reported.
        return "invalid JSON at byte " + std::to_string(e.byte);
    } catch (const nlohmann::json::exception&) {
        // A number too large for a double comes as out_of_range, not as a parse error.
        return "invalid JSON: a number out of range";
    }
    // Valid JSON can still be of the wrong kind: `[1]` parses, but is refused here as an array
    // because it has no keys to load.
    if (!document.is_object())
        return std::string("expected a JSON object, found ") + document.type_name();
    return {};
}

}  // namespace

PlayerPrefs::PlayerPrefs(std::string filePath) : m_filePath(std::move(filePath)) {}

void PlayerPrefs::Load() {
    m_values.clear();
    // A save killed mid-write leaves its temporary copy; the file itself is whole either way.
    const fs::path file(m_filePath);
    // A bare file name has an empty parent path, so the sweep is pointed at the working folder.
    // Passing the name keeps it off other files' temporary copies. It must not run while something
    // is saving there, which ties Load to start-up.
    Files::RemoveTemporarySiblings(file.parent_path().empty() ? "." : file.parent_path(),
                                   file.filename().string());
    std::error_code readError;
    auto bytes = Files::ReadAllBytes(m_filePath, &readError, kMaxFileBytes);
    std::string reason;
    if (!bytes && readError == std::errc::file_too_large) {
        // Setting a reason sends an oversized file down the same path as a corrupt one. Other read
        // errors return early and leave the file where it is, since its content was never judged.
        reason = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    } else if (!bytes) {
        if (readError == std::errc::no_such_file_or_directory)
            return;
        Log::Warning("PlayerPrefs: could not read " + m_filePath + " (" + readError.message() +
                     "); starting with empty preferences");
        return;
    }

    nlohmann::json document;
    // An oversized file has its reason already and no `bytes`, so this test also guards the
    // dereference.
    if (reason.empty())
        reason = ParseObject(*bytes, document);
    if (!reason.empty()) {
        // Once the rejected file is renamed, its old name is free, and a later Save does not
        // replace it.
        std::string aside = FreeCorruptName(m_filePath);
        std::error_code moveError;
        fs::rename(m_filePath, aside, moveError);
        if (moveError) {
            Log::Warning("PlayerPrefs: " + m_filePath + " is corrupt (" + reason +
                         "); could not move it aside (" + moveError.message() +
                         "), starting with empty preferences");
        } else {
            Log::Warning("PlayerPrefs: " + m_filePath + " is corrupt (" + reason +
                         "); moved aside to " + aside + ", starting with empty preferences");
        }
        return;
    }

    std::string skipped;
    for (auto& [key, value] : document.items()) {
        if (value.is_string()) {
            m_values.emplace(key, value.get<std::string>());
        } else {
            // A skipped key never enters the map, so the next Save writes the file without it.
            skipped += skipped.empty() ? "" : ", ";
            skipped += key;
        }
    }
    if (!skipped.empty()) {
        Log::Warning("PlayerPrefs: " + m_filePath + " has values that are not strings; skipped " +
                     skipped);
    }
}

bool PlayerPrefs::HasKey(std::string_view key) const {
    return m_values.find(key) != m_values.end();
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = m_values.find(key);
    // A key stored with an empty value returns that empty value, not the default.
    return it != m_values.end() ? it->second : std::string(defaultValue);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    auto it = m_values.find(key);
    // emplace leaves the value of an existing key unchanged, so overwriting needs its own branch.
    if (it != m_values.end()) {
        it->second = value;
    } else {
        m_values.emplace(key, value);
    }
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    auto it = m_values.find(key);
    if (it != m_values.end())
        m_values.erase(it);
}

bool PlayerPrefs::Save() {
    fs::path path(m_filePath);
    fs::path folder = path.parent_path();
    std::error_code ec;
    // A bare file name has no folder part, and so nothing to create.
    if (!folder.empty() && !Files::CreateDirectory(folder, &ec)) {
        Log::Error("PlayerPrefs: could not save " + m_filePath + ": cannot create folder " +
                   folder.string() + " (" + ec.message() + ")");
        return false;
    }

    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : m_values)
        document[key] = value;
    // Indents by two spaces and keeps non-ASCII text as UTF-8. The default error handler would
    // throw on invalid UTF-8, out of a method that reports failure by returning false.
    std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    text.push_back('\n');
    // Measured after escaping and with the final newline, since Load limits the bytes of the file
    // and not the length of the values. Exactly 1,048,576 bytes still passes.
    if (text.size() > kMaxFileBytes) {
        Log::Error("PlayerPrefs: could not save " + m_filePath + ": the values take " +
                   std::to_string(text.size()) + " bytes, more than the " +
                   std::to_string(kMaxFileBytes) + " a prefs file may hold");
        return false;
    }

    if (!Files::WriteAllBytesAtomic(path, std::vector<std::uint8_t>(text.begin(), text.end()),
                                    &ec)) {
        Log::Error("PlayerPrefs: could not save " + m_filePath + " (" + ec.message() + ")");
        return false;
    }
    return true;
}

}  // namespace engine

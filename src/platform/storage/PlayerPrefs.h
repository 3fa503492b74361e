#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

// String key/value preferences persisted as one JSON object file. Not thread-safe by design:
// use it from the main thread only.
class PlayerPrefs {
public:
    // The file holds a few short settings and one cached document of at most 64 KiB (up to six
    // times that once escaped), so a larger or deeper file is not one this app wrote.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    static constexpr int kMaxDepth = 32;

    explicit PlayerPrefs(std::string filePath);

    // Replaces the values in memory with the file's. A missing file gives empty preferences; a
    // corrupt one, or one over the limits, is moved aside to `<file>.corrupt-<UTC time>` with a
    // warning, so nothing the user had is destroyed. A path that is not a regular file is left
    // alone, never waited on, and gives empty preferences with a warning. Non-string values in an
    // otherwise valid file are skipped with a warning. Removes the temporary copies a killed save
    // left beside the file.
    void Load();

    bool HasKey(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);

    // Writes atomically, creating the folder if needed, so a crash never leaves half a file.
    // On failure logs one error and returns false; the values stay in memory for a later retry.
    // Values that would make the file larger than kMaxFileBytes are a failure: such a file
    // would not load again.
    // Invalid UTF-8 is written as U+FFFD.
    bool Save();

    const std::string& FilePath() const { return m_filePath; }

private:
    std::string m_filePath;
    std::map<std::string, std::string, std::less<>> m_values;
};

}  // namespace engine

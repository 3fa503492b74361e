#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

// String key/value preferences persisted as one JSON object file. Not thread-safe by design:
// use it from the main thread only.
class PlayerPrefs {
public:
    explicit PlayerPrefs(std::string filePath);

    // Replaces the values in memory with the file's. A missing file gives empty preferences; a
    // corrupt one is moved aside to `<file>.corrupt-<UTC time>` with a warning, so nothing the
    // user had is destroyed. Non-string values in an otherwise valid file are skipped with a
    // warning. Removes the temporary copies a killed save left beside the file.
    void Load();

    bool HasKey(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);

    // Writes atomically, creating the folder if needed, so a crash never leaves half a file.
    // On failure logs one error and returns false; the values stay in memory for a later retry.
    // Invalid UTF-8 is written as U+FFFD.
    bool Save();

    const std::string& FilePath() const { return m_filePath; }

private:
    std::string m_filePath;
    std::map<std::string, std::string, std::less<>> m_values;
};

}  // namespace engine

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Event.h"

namespace engine {
class PlayerPrefs;
}

namespace localization {

struct Translation {
    std::string text;
};

// The app's languages and the translations of its phrases. The tables come from CSV files: a
// header row naming the phrase column and then one column per language ("key,English,Russian"),
// then one row per phrase. An empty cell means the phrase has no translation in that language.
// Changing the current language raises LanguageChanged and remembers the choice in the player
// preferences, when there are any.
class Localization {
public:
    static constexpr std::string_view kPrefsKey = "Language";
    // Our table is tens of kilobytes; laid out, each byte of a cell costs a few hundred in meshes.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    // Every language adds a cell to every phrase of every table, so the file limit alone lets a
    // few wide headers cost gigabytes. The app shows two languages; eight leave room for more
    // translations of a showcase. The cells of all tables together are held to what eight
    // languages of 8192 phrases need (ours: 2 of 263).
    static constexpr std::size_t kMaxLanguages = 8;
    static constexpr std::size_t kMaxCells = kMaxLanguages * 8192;

    // Adds every .csv file of the folder, in name order. On a bad file (or one over
    // kMaxFileBytes, which is not read, or one that would pass kMaxLanguages or kMaxCells) it names
    // the file and the row, and keeps the tables it had.
    static bool LoadFolder(const std::string& folder, std::string& error);
    static bool LoadCsv(std::string_view text, std::string_view fileName, std::string& error);
    static void Clear();

    static const std::vector<std::string>& Languages();
    static bool HasLanguage(std::string_view name);

    static const std::string& CurrentLanguage();
    // Ignores a language that is already current; false, with a warning, for one without a column.
    static bool SetCurrentLanguage(const std::string& name);

    // In the current language; nothing for an unknown phrase or an empty cell.
    static std::optional<Translation> GetTranslation(std::string_view phrase);
    static std::optional<Translation> GetTranslation(std::string_view phrase,
                                                     std::string_view language);

    static engine::Event<>& LanguageChanged();

    // True the first time a phrase is reported missing in the current language since the tables
    // were last cleared, false after: a missing phrase is warned about once, not every frame.
    static bool NoteMissing(std::string_view phrase);

    // Where the chosen language is remembered; null remembers nothing.
    static void SetPreferences(engine::PlayerPrefs* prefs);
    // Picks the language a run starts in: the command line's, else the remembered one, else the
    // system locale's (Russian for ru*), else English. Raises no event.
    static void ChooseStartLanguage(const std::optional<std::string>& commandLine);
    // "Russian" for a locale name starting with "ru" (ru_RU.UTF-8, ru), else "English".
    static std::string LanguageOfLocale(std::string_view locale);
    // The locale the process runs in, from LC_ALL, LC_MESSAGES or LANG.
    static std::string SystemLocale();
};

}  // namespace localization

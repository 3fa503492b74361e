/*
 * Merges phrase tables from CSV files into one process-wide state and answers lookups from it.
 * LoadFolder passes each file to LoadCsv, which adds languages and phrases to the shared table
 * that GetTranslation reads. Load the tables before ChooseStartLanguage, since it checks wanted
 * languages against the loaded columns. SetCurrentLanguage then switches at run time, saving the
 * choice and telling subscribers. Nothing here locks, so calls from several threads need outside
 * synchronisation.
 */
#include "platform/localization/Localization.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "platform/engine/Log.h"
#include "platform/localization/CsvReader.h"
#include "platform/storage/Files.h"
#include "platform/storage/PlayerPrefs.h"

namespace localization {

namespace {

struct State {
    // A language's position here is its cell index in every phrase, so this list only grows at the
    // end until Clear empties both containers.
    std::vector<std::string> languages;
    // phrase → one cell per language, in the order of `languages`
    std::map<std::string, std::vector<std::string>, std::less<>> phrases;
    std::string current = "English";
    engine::Event<> changed;
    // Not owned: the object must outlive its use here, or be replaced through SetPreferences
    // first.
    engine::PlayerPrefs* prefs = nullptr;
    std::set<std::pair<std::string, std::string>> missing;  // (language, phrase) warned about
};

State& S() {
    static State state;
    return state;
}

int LanguageIndex(std::string_view name) {
    auto& languages = S().languages;
    auto it = std::find(languages.begin(), languages.end(), name);
    return it == languages.end() ? -1 : static_cast<int>(it - languages.begin());
}

}  // namespace

// Works in two phases: every check that can return false comes before the first write to the
// shared state, so a rejected file leaves the tables as they were. Merging lets later files add
// languages, add phrases or replace cells.
bool Localization::LoadCsv(std::string_view text, std::string_view fileName, std::string& error) {
    std::string file(fileName);
    CsvResult csv = ReadCsv(text);
    if (!csv.ok) {
        error = file + ", " + csv.error;
        return false;
    }
    if (csv.rows.empty()) {
        error = file + ": no header row (expected key,English,Russian)";
        return false;
    }
    const CsvRow& header = csv.rows.front();
    if (header.fields.size() < 2) {
        error = file + ", row 1: the header needs a phrase column and at least one language";
        return false;
    }
    if (header.fields.size() - 1 > kMaxLanguages) {
        error = file + ", row 1: " + std::to_string(header.fields.size() - 1) +
                " languages, more than the " + std::to_string(kMaxLanguages) + " the app holds";
        return false;
    }
    std::vector<std::string> columns(header.fields.begin() + 1, header.fields.end());
    // Counted once, so a wide header costs no more than its own size.
    std::map<std::string_view, int> uses;
    for (const std::string& column : columns)
        ++uses[column];
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].empty()) {
            error = file + ", row 1: column " + std::to_string(c + 2) + " has no language name";
            return false;
        }
        if (uses[columns[c]] > 1) {
            error = file + ", row 1: language '" + columns[c] + "' appears twice";
            return false;
        }
    }
    // Check the whole file before taking any of it.
    std::map<std::string, const CsvRow*, std::less<>> rows;
    // `rows` points into `csv.rows`, which must stay unchanged until the merge below is done.
    for (size_t r = 1; r < csv.rows.size(); ++r) {
        const CsvRow& row = csv.rows[r];
        // Row and line are both given because they drift apart: blank lines are dropped and a
        // quoted field may span several lines.
        std::string where =
            file + ", row " + std::to_string(r + 1) + " (line " + std::to_string(row.line) + ")";
        if (row.fields.size() != header.fields.size()) {
            error = where + ": expected " + std::to_string(header.fields.size()) +
                    " fields, found " + std::to_string(row.fields.size());
            return false;
        }
        if (row.fields[0].empty()) {
            error = where + ": the phrase name is empty";
            return false;
        }
        if (!rows.emplace(row.fields[0], &row).second) {
            error = where + ": phrase '" + row.fields[0] + "' appears twice";
            return false;
        }
    }
    State& s = S();
    // Duplicates were refused above, so each new column counts once: with English and Russian
    // held, a header of key,Russian,German gives 1 new and 3 in all.
    const auto newLanguages = static_cast<std::size_t>(
        std::count_if(columns.begin(), columns.end(),
                      [](const std::string& language) { return LanguageIndex(language) < 0; }));
    const std::size_t languages = s.languages.size() + newLanguages;
    if (languages > kMaxLanguages) {
        error = file + ", row 1: its languages make " + std::to_string(languages) +
                " in all the tables, more than the " + std::to_string(kMaxLanguages) +
                " the app holds";
        return false;
    }
    const auto newPhrases =
        static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&s](const auto& entry) {
            return !s.phrases.contains(entry.first);
        }));
    // Counts the full grid after the merge, since a new language also widens phrases this file
    // doesn't mention. With 2 languages and 100 phrases held, 1 new language and 50 new phrases
    // give 3 * 150 = 450 cells.
    const std::size_t cells = languages * (s.phrases.size() + newPhrases);
    if (cells > kMaxCells) {
        error = file + ": its phrases and languages make " + std::to_string(cells) +
                " cells in all the tables, more than the " + std::to_string(kMaxCells) +
                " the app holds";
        return false;
    }
    std::map<std::string, int, std::less<>> known;
    for (size_t i = 0; i < s.languages.size(); ++i)
        known.emplace(s.languages[i], static_cast<int>(i));
    // Maps each file column to its index in the shared list: with English and Russian held,
    // key,Russian,German gives {1, 2}.
    std::vector<int> target;
    for (const std::string& language : columns) {
        auto it = known.find(language);
        int index = it != known.end() ? it->second : -1;
        if (index < 0) {
            s.languages.push_back(language);
            // Existing phrases get an empty cell for the new language; GetTranslation indexes rows
            // without a bounds check and relies on this.
            for (auto& [name, cells] : s.phrases)
                cells.emplace_back();
            index = static_cast<int>(s.languages.size() - 1);
        }
        target.push_back(index);
    }
    for (auto& [name, row] : rows) {
        auto& cells = s.phrases[name];
        cells.resize(s.languages.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            const std::string& cell = row->fields[c + 1];
            // An empty cell never erases a translation an earlier file gave.
            if (!cell.empty())
                cells[static_cast<size_t>(target[c])] = cell;
        }
    }
    return true;
}

bool Localization::LoadFolder(const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "Localization folder '" + folder + "' doesn't exist";
        return false;
    }
    std::vector<fs::path> files;
    std::error_code listError;
    for (auto& entry : engine::Files::ListFolder(folder, listError)) {
        if (entry.is_regular_file(ec) && entry.path().extension() == ".csv")
            files.push_back(entry.path());
    }
    // A partial list would start the app with some of its languages silently missing.
    if (listError) {
        error = "Localization folder '" + folder + "' can't be read: " + listError.message();
        return false;
    }
    // Order matters: where files give the same phrase and language, the last non-empty cell wins,
    // and the first file's header leads the language list.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        error = "Localization folder '" + folder + "' has no .csv file";
        return false;
    }
    // Each file is merged before the next is read, so a failure here leaves the files before it in
    // the tables.
    for (const fs::path& path : files) {
        std::error_code readError;
        auto bytes = engine::Files::ReadAllBytes(path, &readError, kMaxFileBytes);
        if (!bytes) {
            error = "Localization file '" + path.string() + "' can't be read: " +
                    (readError == std::errc::file_too_large
                         ? "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB"
                         : readError.message());
            return false;
        }
        if (!LoadCsv(engine::Files::AsText(*bytes), path.string(), error))
            return false;
    }
    return true;
}

void Localization::Clear() {
    S().languages.clear();
    S().phrases.clear();
    S().current = "English";
    S().missing.clear();
}

// The key includes the current language, so a phrase can be reported again after a switch.
bool Localization::NoteMissing(std::string_view phrase) {
    return S().missing.emplace(S().current, std::string(phrase)).second;
}

const std::vector<std::string>& Localization::Languages() {
    return S().languages;
}

bool Localization::HasLanguage(std::string_view name) {
    return LanguageIndex(name) >= 0;
}

const std::string& Localization::CurrentLanguage() {
    return S().current;
}

bool Localization::SetCurrentLanguage(const std::string& name) {
    if (name == S().current)
        return true;
    if (!HasLanguage(name)) {
        engine::Log::Warning("Localization: no translations for language '" + name + "'");
        return false;
    }
    // The new language is set and saved before the event, because subscribers look phrases up in
    // the current language when it arrives.
    S().current = name;
    if (engine::PlayerPrefs* prefs = S().prefs) {
        prefs->SetString(kPrefsKey, name);
        prefs->Save();
    }
    S().changed.Invoke();
    return true;
}

std::optional<Translation> Localization::GetTranslation(std::string_view phrase) {
    return GetTranslation(phrase, S().current);
}

std::optional<Translation> Localization::GetTranslation(std::string_view phrase,
                                                        std::string_view language) {
    int index = LanguageIndex(language);
    if (index < 0)
        return std::nullopt;
    auto it = S().phrases.find(phrase);
    if (it == S().phrases.end())
        return std::nullopt;
    const std::string& cell = it->second[static_cast<size_t>(index)];
    if (cell.empty())
        return std::nullopt;
    return Translation{cell};
}

engine::Event<>& Localization::LanguageChanged() {
    return S().changed;
}

void Localization::SetPreferences(engine::PlayerPrefs* prefs) {
    S().prefs = prefs;
}

std::string Localization::LanguageOfLocale(std::string_view locale) {
    // The size check comes first, so a one-letter name such as "C" falls through to English
    // without reading past its end.
    if (locale.size() >= 2 && (locale[0] == 'r' || locale[0] == 'R') &&
        (locale[1] == 'u' || locale[1] == 'U')) {
        return "Russian";
    }
    return "English";
}

std::string Localization::SystemLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

// Sets the language directly instead of through SetCurrentLanguage, so a start choice is neither
// saved nor announced.
void Localization::ChooseStartLanguage(const std::optional<std::string>& commandLine) {
    std::vector<std::string> candidates;
    if (commandLine)
        candidates.push_back(*commandLine);
    if (S().prefs && S().prefs->HasKey(kPrefsKey))
        candidates.push_back(S().prefs->GetString(kPrefsKey));
    std::string locale = SystemLocale();
    if (!locale.empty())
        candidates.push_back(LanguageOfLocale(locale));
    candidates.push_back("English");
    // A candidate without a column is passed over: "German" from the command line with only
    // English and Russian loaded gives way to a remembered "Russian".
    for (const std::string& name : candidates) {
        if (HasLanguage(name)) {
            S().current = name;
            return;
        }
    }
    // Reached only when no English column exists: the first loaded language is taken, or the name
    // "English" with empty tables.
    S().current = S().languages.empty() ? "English" : S().languages.front();
}

}  // namespace localization

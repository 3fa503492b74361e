// The localization data load on arbitrary text, over a table already loaded: a bad file leaves
// the tables as they were; a good one adds its languages and its non-empty cells.

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/localization/CsvReader.h"
#include "platform/localization/Localization.h"

namespace {

using localization::Localization;

constexpr const char* kBase = "key,English,Russian\nhello,Hello,Привет\nbye,,Пока\n";

std::string Cell(std::string_view phrase, std::string_view language) {
    auto translation = Localization::GetTranslation(phrase, language);
    fuzz::Check(!translation || !translation->text.empty(), "a translation is never empty");
    return translation ? translation->text : std::string();
}

void CheckBaseIntact() {
    fuzz::Check(Localization::Languages() == std::vector<std::string>{"English", "Russian"},
                "a failed load keeps the languages");
    fuzz::Check(Cell("hello", "English") == "Hello" && Cell("hello", "Russian") == "Привет" &&
                    Cell("bye", "English").empty() && Cell("bye", "Russian") == "Пока",
                "a failed load keeps the phrases");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    Localization::Clear();
    std::string error;
    fuzz::Check(Localization::LoadCsv(kBase, "base.csv", error), "the base table loads");

    const localization::CsvResult csv = localization::ReadCsv(text);
    const bool loaded = Localization::LoadCsv(text, "fuzz.csv", error);
    if (!loaded) {
        fuzz::Check(!error.empty(), "a failed load says why");
        CheckBaseIntact();
        Localization::Clear();
        return 0;
    }
    fuzz::Check(csv.ok && !csv.rows.empty(), "only well-formed CSV with a header loads");

    const std::vector<std::string>& header = csv.rows.front().fields;
    const std::vector<std::string>& languages = Localization::Languages();
    fuzz::Check(languages.size() >= 2 && languages[0] == "English" && languages[1] == "Russian",
                "languages already known keep their place");
    // Sets, not searches: the check must stay linear in the header, as the load is.
    const std::set<std::string_view> known(languages.begin(), languages.end());
    const std::set<std::string_view> named(header.begin() + 1, header.end());
    fuzz::Check(known.size() == languages.size(), "each language is listed once");
    fuzz::Check(languages.size() <= Localization::kMaxLanguages, "the languages stay bounded");
    for (std::string_view language : named)
        fuzz::Check(known.contains(language), "every column's language is known");
    // A lookup searches the languages one by one (the app has a few), so only the first columns
    // are looked up: every column of a wide file would make the check quadratic.
    const size_t checkedColumns = std::min<size_t>(header.size(), 65);
    for (size_t r = 1; r < csv.rows.size(); ++r) {
        const std::vector<std::string>& row = csv.rows[r].fields;
        fuzz::Check(row.size() == header.size(), "every row has the header's fields");
        for (size_t c = 1; c < checkedColumns; ++c) {
            std::string expected = row[c];
            if (expected.empty() && row[0] == "hello")
                expected = header[c] == "English"   ? "Hello"
                           : header[c] == "Russian" ? "Привет"
                                                    : "";
            if (expected.empty() && row[0] == "bye" && header[c] == "Russian")
                expected = "Пока";
            fuzz::Check(Cell(row[0], header[c]) == expected,
                        "a cell is the file's text, or what the phrase had when it is empty");
        }
    }
    // A language the file doesn't name has no text for the file's new phrases.
    for (size_t r = 1; r < csv.rows.size(); ++r) {
        const std::string& phrase = csv.rows[r].fields[0];
        if (phrase == "hello" || phrase == "bye")
            continue;
        for (const char* language : {"English", "Russian"}) {
            if (!named.contains(language))
                fuzz::Check(Cell(phrase, language).empty(), "no text in an unnamed language");
        }
    }
    Localization::Clear();
    return 0;
}

/*
 * Checks the CSV reader on its own, then the translation tables built from it, from good and bad
 * loads through lookups, language switches and the choice of a start language to the size bounds.
 * Localization is used through static calls, so its tables, current language, preferences pointer
 * and subscribers are shared by the whole process and outlast a test. Tests that load tables
 * therefore clear them first and again at the end. Failed loads are checked twice: for the exact
 * error text, and for the earlier tables still answering as before.
 */
#include "platform/localization/Localization.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/localization/CsvReader.h"
#include "platform/localization/LocalizedBehaviour.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/TempDir.h"

namespace {

using localization::Localization;
using localization::ReadCsv;
using localization::Translation;

// Records every translation it is handed.
class Caption : public localization::LocalizedBehaviour {
    ENGINE_COMPONENT(Caption)
public:
    // One entry per call, in order, so a test can check how often the component was told as well
    // as what it was told last.
    std::vector<std::string> shown;

protected:
    void UpdateTranslation(const std::optional<Translation>& t) override {
        shown.push_back(t ? t->text : "<none>");
    }
};
ENGINE_REGISTER_COMPONENT(Caption);

// The last row's Russian cell is empty on purpose: the lookup test uses it to show that such a
// cell counts as no translation.
const char* kTable =
    "key,English,Russian\n"
    "save_succ,Saved!,Сохранено!\n"
    "loading,Loading,Загрузка\n"
    "english_only,Only here,\n";

// Starts each test with only kTable loaded and no preference store attached, so a language switch
// in one test can't carry over into the next. The destructor undoes both for tests that don't use
// this fixture.
struct Tables : ::testing::Test {
    Tables() {
        Localization::Clear();
        Localization::SetPreferences(nullptr);
        std::string error;
        EXPECT_TRUE(Localization::LoadCsv(kTable, "texts.csv", error)) << error;
    }
    ~Tables() override {
        Localization::SetPreferences(nullptr);
        Localization::Clear();
    }
};

// The input also has a leading UTF-8 byte order mark, CRLF and LF line ends, and a blank line. The
// mark must not end up in the first header name, and the blank line yields no row.
TEST(Csv, QuotedFieldsHoldSeparatorsLineBreaksAndQuotes) {
    auto csv =
        ReadCsv("\xEF\xBB\xBFkey,English\r\n\"a,b\",\"say \"\"hi\"\"\nnext line\"\r\n\nplain,x\n");
    ASSERT_TRUE(csv.ok) << csv.error;
    ASSERT_EQ(csv.rows.size(), 3u);
    EXPECT_EQ(csv.rows[0].fields, (std::vector<std::string>{"key", "English"}));
    EXPECT_EQ(csv.rows[1].fields, (std::vector<std::string>{"a,b", "say \"hi\"\nnext line"}));
    EXPECT_EQ(csv.rows[2].fields, (std::vector<std::string>{"plain", "x"}));
    EXPECT_EQ(csv.rows[2].line, 5) << "the quoted line break counts";
}

TEST(Csv, BadQuotingIsAnErrorNamingTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"k,E\na,\"never closed\n", "line 2: a quoted field is never closed"},
        {"k,E\na,b\"c\n", "line 2: a quote inside a field that doesn't start with one"},
        {"k,E\n\n\"a\"b,c\n", "line 3: text after a closing quote"},
    };
    for (const Case& c : cases) {
        auto csv = ReadCsv(c.text);
        EXPECT_FALSE(csv.ok) << c.text;
        EXPECT_EQ(csv.error, c.error);
    }
}

// Rows are counted from 1 with the header as row 1. Quoting errors give only a line, since they
// come from reading the text before there are rows to check.
TEST_F(Tables, BadRowsNameTheFileAndRowAndKeepTheOldTables) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"key,English,Russian\nok,a,b\nshort,a\n",
         "bad.csv, row 3 (line 3): expected 3 fields, found 2"},
        {"key,English,Russian\n,a,b\n", "bad.csv, row 2 (line 2): the phrase name is empty"},
        {"key,English,Russian\nx,a,b\nx,c,d\n",
         "bad.csv, row 3 (line 3): phrase 'x' appears twice"},
        {"key,English,English\n", "bad.csv, row 1: language 'English' appears twice"},
        {"key\n", "bad.csv, row 1: the header needs a phrase column and at least one language"},
        {"", "bad.csv: no header row (expected key,English,Russian)"},
        {"key,English\nx,\"open\n", "bad.csv, line 2: a quoted field is never closed"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Localization::LoadCsv(c.text, "bad.csv", error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(Localization::GetTranslation("loading")->text, "Loading");
    // The first bad table has a valid row "ok" ahead of its short one. Its absence shows that a
    // load is all or nothing, not kept up to the failing row.
    EXPECT_FALSE(Localization::GetTranslation("ok"));
}

// A table of exactly `bytes` bytes whose one phrase "big" holds a long English cell.
std::string TableOfSize(std::size_t bytes) {
    const std::string head = "key,English\nbig,";
    // The head is 16 bytes and the closing newline one more, so the cell gets bytes - 17
    // characters, the figure the folder test expects. A size under 17 would wrap the unsigned
    // subtraction.
    return head + std::string(bytes - head.size() - 1, 'x') + "\n";
}

TEST_F(Tables, AFolderFileOverTheSizeLimitIsRefusedUnreadAndKeepsTheOldTables) {
    storage_test::TempDir dir;
    storage_test::WriteText(dir / "a.csv", TableOfSize(Localization::kMaxFileBytes));
    std::string error;
    ASSERT_TRUE(Localization::LoadFolder(dir.Path().string(), error)) << error;
    EXPECT_EQ(Localization::GetTranslation("big", "English")->text.size(),
              Localization::kMaxFileBytes - 17);

    storage_test::WriteText(dir / "b.csv", "key,English\nlater,Later\n");
    storage_test::WriteText(dir / "a.csv", TableOfSize(Localization::kMaxFileBytes + 1));
    // Drops the "big" phrase loaded from the file at the limit; otherwise the later check that it
    // is missing would find the old one.
    Localization::Clear();
    ASSERT_TRUE(Localization::LoadCsv(kTable, "texts.csv", error)) << error;
    EXPECT_FALSE(Localization::LoadFolder(dir.Path().string(), error));
    EXPECT_EQ(error, "Localization file '" + (dir / "a.csv").string() +
                         "' can't be read: larger than 1 MiB");
    EXPECT_FALSE(Localization::GetTranslation("big")) << "nothing of the big file is kept";
    EXPECT_FALSE(Localization::GetTranslation("later")) << "the load stops at the bad file";
    EXPECT_EQ(Localization::GetTranslation("loading")->text, "Loading");
}

TEST_F(Tables, TranslationsByPhraseInTheCurrentLanguage) {
    EXPECT_EQ(Localization::Languages(), (std::vector<std::string>{"English", "Russian"}));
    EXPECT_EQ(Localization::GetTranslation("save_succ")->text, "Saved!");
    EXPECT_TRUE(Localization::SetCurrentLanguage("Russian"));
    EXPECT_EQ(Localization::CurrentLanguage(), "Russian");
    EXPECT_EQ(Localization::GetTranslation("save_succ")->text, "Сохранено!");
    // Russian is current here, and the phrase does have an English text, so this also shows that a
    // lookup doesn't fall back to another language.
    EXPECT_FALSE(Localization::GetTranslation("english_only")) << "an empty cell is no translation";
    EXPECT_FALSE(Localization::GetTranslation("no_such_phrase"));
    EXPECT_FALSE(Localization::GetTranslation(""));
    EXPECT_FALSE(Localization::SetCurrentLanguage("Klingon"));
    EXPECT_EQ(Localization::CurrentLanguage(), "Russian");
}

TEST_F(Tables, LocalizedBehaviourAppliesOnEnableAndOnEveryLanguageChange) {
    engine::Engine engine(std::make_unique<engine::FixedStepClock>(0.1));
    auto& object = engine.GetScene().CreateObject("Label");
    auto* caption = object.AddComponent<Caption>();
    caption->SetPhrase("loading");
    // Forgets whatever setting up the component and its phrase recorded, so the comparison below
    // sees exactly the one update caused by the language change.
    caption->shown.clear();
    int events = 0;
    auto token = Localization::LanguageChanged().Subscribe([&] { ++events; });

    Localization::SetCurrentLanguage("Russian");
    EXPECT_EQ(caption->shown, (std::vector<std::string>{"Загрузка"}));
    Localization::SetCurrentLanguage("Russian");
    EXPECT_EQ(events, 1) << "a language that is already current changes nothing";

    caption->SetEnabled(false);
    Localization::SetCurrentLanguage("English");
    EXPECT_EQ(caption->shown.size(), 1u) << "a disabled one keeps what it showed";
    caption->SetEnabled(true);
    EXPECT_EQ(caption->shown.back(), "Loading") << "enabling applies the current language";

    caption->SetPhrase("missing");
    EXPECT_EQ(caption->shown.back(), "<none>");
    caption->SetPhrase("save_succ");
    caption->shown.clear();
    caption->Reapply();
    EXPECT_EQ(caption->shown, (std::vector<std::string>{"Saved!"}));
    // The subscriber holds a reference to the local counter, and the event outlives this test, so
    // it has to be removed before the function returns.
    Localization::LanguageChanged().Unsubscribe(token);

    engine.GetScene().Destroy(object);
    // A frame runs after the destroy so that a deferred removal can complete. From here on caption
    // must not be read. The final switch has no expectation of its own: a leftover subscription
    // would show as a call into a dead component.
    engine.RunFrame();
    Localization::SetCurrentLanguage("Russian");  // a destroyed one is no longer told
}

TEST_F(Tables, TheChosenLanguageIsRememberedAndTheStartLanguageHasAnOrder) {
    storage_test::TempDir dir;
    const std::string prefsFile = (dir / "prefs.json").string();
    const char* savedLang = std::getenv("LANG");
    // Copied because the setenv calls below may invalidate the text getenv returned; afterwards
    // savedLang only tells whether LANG was set at all. LC_ALL and LC_MESSAGES are removed because
    // they normally take precedence over LANG.
    std::string restore = savedLang ? savedLang : "";
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    {
        engine::PlayerPrefs prefs(prefsFile);
        Localization::SetPreferences(&prefs);
        struct Case {
            std::optional<std::string> commandLine;
            const char* locale;
            const char* expected;
        } firstStart[] = {
            {std::nullopt, "ru_RU.UTF-8", "Russian"},
            {std::nullopt, "de_DE.UTF-8", "English"},
            {std::nullopt, "", "English"},
            {"Russian", "en_US.UTF-8", "Russian"},
            {"English", "ru_RU.UTF-8", "English"},
            {"French", "ru_RU", "Russian"},
        };
        // All cases share one store, so their order matters: a start choice must not be
        // remembered. Had the first case saved Russian, the German locale after it would give
        // Russian instead of English. The last case shows that an unknown language on the command
        // line is passed over in favour of the locale.
        for (const Case& c : firstStart) {
            ::setenv("LANG", c.locale, 1);
            Localization::ChooseStartLanguage(c.commandLine);
            EXPECT_EQ(Localization::CurrentLanguage(), c.expected) << c.locale;
        }
        ::setenv("LANG", "en_US.UTF-8", 1);
        // The last case left Russian current, and choosing the current language again changes
        // nothing. Going back to English first makes the next call a real change, one that gets
        // remembered.
        Localization::ChooseStartLanguage(std::nullopt);
        Localization::SetCurrentLanguage("Russian");
    }
    // A second store on the same file plays the next start of the app: what it loads must have
    // reached the disk.
    engine::PlayerPrefs next(prefsFile);
    next.Load();
    EXPECT_EQ(next.GetString(Localization::kPrefsKey), "Russian");
    Localization::SetPreferences(&next);
    // LANG is still en_US, so the locale alone would give English here.
    Localization::ChooseStartLanguage(std::nullopt);
    EXPECT_EQ(Localization::CurrentLanguage(), "Russian")
        << "the remembered choice beats the locale";
    Localization::ChooseStartLanguage(std::string("English"));
    EXPECT_EQ(Localization::CurrentLanguage(), "English") << "the command line beats both";
    // The store is a local and is destroyed before the fixture's destructor runs, so it is
    // detached here.
    Localization::SetPreferences(nullptr);
    if (savedLang) {
        ::setenv("LANG", restore.c_str(), 1);
    } else {
        ::unsetenv("LANG");
    }
}

// Letter case doesn't matter, and a string shorter than the two-letter code, such as "r" or "",
// must be handled too. Everything else gives English, including other Cyrillic-script locales.
TEST(LanguageOfLocale, RussianForRuLocalesOnly) {
    for (const char* ru : {"ru", "ru_RU", "ru_RU.UTF-8", "RU_ru"}) {
        EXPECT_EQ(Localization::LanguageOfLocale(ru), "Russian") << ru;
    }
    for (const char* other : {"", "C", "POSIX", "en_US.UTF-8", "r", "uk_UA", "be_BY"}) {
        EXPECT_EQ(Localization::LanguageOfLocale(other), "English") << other;
    }
}

}  // namespace

namespace {

// A table with the languages `first`..`first + count - 1` (named L<n>) and the phrases
// p<from>..p<from + phrases - 1>, every cell filled.
std::string WideTable(int first, int count, int from, int phrases) {
    // For example, first 5, count 4, from 0 and phrases 1 give "key,L5,L6,L7,L8" and then
    // "p0,x,x,x,x".
    std::string text = "key";
    for (int l = first; l < first + count; ++l)
        text += ",L" + std::to_string(l);
    text += "\n";
    for (int p = from; p < from + phrases; ++p) {
        text += "p" + std::to_string(p);
        for (int l = 0; l < count; ++l)
            text += ",x";
        text += "\n";
    }
    return text;
}

// Each language adds a cell to every phrase of every table, so the bounds hold for all the tables
// together: at a bound the tables load, one past it the table that passes it is refused, named,
// and nothing of it is kept.
TEST(TableLimits, LanguagesAndCellsAreBoundedOverAllTables) {
    constexpr int kLanguages = static_cast<int>(Localization::kMaxLanguages);
    // With 8 languages and 65536 cells this is 8192 phrases, which fill the cell bound exactly
    // when every language is present. The expected messages spell these numbers out, so a changed
    // bound needs new texts below.
    constexpr int kPhrases =
        static_cast<int>(Localization::kMaxCells / Localization::kMaxLanguages);
    // Cells are counted as all phrases times all languages, filled or not. In "one phrase too
    // many" the tables hold p0..p8191 and p1..p8192, so 8193 phrases by 8 languages make 65544,
    // although only 65536 cells have text. In the last case a single new cell brings an eighth
    // language to 8193 phrases, with the same total.
    const struct {
        const char* name;
        std::string first;  // loaded first, must load
        std::string second;
        std::string error;  // empty: the second loads
    } cases[] = {
        {"as many languages as the bound", WideTable(0, 1, 0, 1),
         WideTable(1, kLanguages - 1, 0, 1), ""},
        {"one language too many in one table", WideTable(0, 1, 0, 1),
         WideTable(1, kLanguages + 1, 0, 1),
         "b.csv, row 1: 9 languages, more than the 8 the app holds"},
        {"one language too many over two tables", WideTable(0, 5, 0, 1), WideTable(5, 4, 0, 1),
         "b.csv, row 1: its languages make 9 in all the tables, more than the 8 the app holds"},
        {"known languages count once", WideTable(0, kLanguages, 0, 1),
         WideTable(0, kLanguages, 1, 1), ""},
        {"as many cells as the bound", WideTable(0, 2, 0, kPhrases),
         WideTable(2, kLanguages - 2, 0, kPhrases), ""},
        {"one phrase too many", WideTable(0, 2, 0, kPhrases),
         WideTable(2, kLanguages - 2, 1, kPhrases),
         "b.csv: its phrases and languages make 65544 cells in all the tables, more than the "
         "65536 the app holds"},
        {"a new language over phrases already there", WideTable(0, kLanguages - 1, 0, kPhrases + 1),
         WideTable(kLanguages - 1, 1, 0, 1),
         "b.csv: its phrases and languages make 65544 cells in all the tables, more than the "
         "65536 the app holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Localization::Clear();
        std::string error;
        ASSERT_TRUE(Localization::LoadCsv(c.first, "a.csv", error)) << error;
        const std::vector<std::string> before = Localization::Languages();
        EXPECT_EQ(Localization::LoadCsv(c.second, "b.csv", error), c.error.empty()) << error;
        if (c.error.empty())
            continue;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(Localization::Languages(), before);
        // In "one phrase too many" this cell, p8192 in L7, is filled in the refused table, so a
        // partly kept load would be found here. In the other refused cases it is the language list
        // above that would give a kept table away.
        EXPECT_FALSE(Localization::GetTranslation("p" + std::to_string(kPhrases),
                                                  "L" + std::to_string(kLanguages - 1)));
    }
    Localization::Clear();
}

}  // namespace

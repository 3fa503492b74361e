// LocalizedTextMesh and its counterpart for UI text labels, LocalizedText: the text they write
// in each language, the fallback, the arguments, and the language switch re-applying every label.

#include "text/LocalizedTextMesh.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/localization/Localization.h"
#include "platform/ui/TextMeshLabel.h"
#include "platform/ui/UiTestSupport.h"
#include "text/LocalizedText.h"
#include "text/RichText.h"

namespace {

using localization::Localization;
using Args = LocalizedTextMesh::Arguments;

// A result of nullopt means that the format can't be filled: an index past the arguments, a lone
// brace, an empty or non-numeric index, a format suffix, or an index too large for a number. An
// absent argument is no failure and gives empty text. In "{{0}} is {0}" the doubled braces become
// single ones around a literal 0, and the last placeholder becomes x: "{0} is x".
TEST(LocalizedTextMeshFormat, FillsPlaceholdersAndUndoublesBraces) {
    const struct {
        std::string format;
        Args args;
        std::optional<std::string> text;
    } cases[] = {
        {"{0} of {1}", {"3", "5"}, "3 of 5"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{0} из {1}", {"3", "5"}, "3 из 5"},
        {"{{0}} is {0}", {"x"}, "{0} is x"},
        {"}}{{", {"x"}, "}{"},
        {"[{0}]", {std::nullopt}, "[]"},
        {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
        {"no placeholder", {"x"}, "no placeholder"},
        {"{1}", {"x"}, std::nullopt},
        {"{0", {"x"}, std::nullopt},
        {"0}", {"x"}, std::nullopt},
        {"{}", {"x"}, std::nullopt},
        {"{x}", {"x"}, std::nullopt},
        {"{0:D2}", {"x"}, std::nullopt},
        {"{99999999999999999999}", {"x"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalizedTextMesh::Format(c.format, c.args), c.text) << c.format;
}

// Each row is there for a case below. "english_only" has an empty Russian cell, which counts as no
// translation; "broken" needs two arguments and is given one; "slots" puts bars between its three
// places so that absent and empty arguments can be seen.
constexpr const char* kPhrases =
    "key,English,Russian\n"
    "hello,Hello,Привет\n"
    "count,{0} of {1},{0} из {1}\n"
    "braces,{0} stays,{0} остаётся\n"
    "slots,[{0}|{1}|{2}],[{0}|{1}|{2}]\n"
    "broken,{0} and {1},{0} и {1}\n"
    "english_only,Only English,\n";

// The phrase table and the current language are shared by the whole process. They are cleared
// before the phrases load and again on teardown, and each test starts in English, so labels loaded
// by a test show English first.
struct Localized : uitest::UiFixture {
    Localized() {
        Localization::Clear();
        std::string error;
        EXPECT_TRUE(Localization::LoadCsv(kPhrases, "test.csv", error)) << error;
        Localization::SetCurrentLanguage("English");
    }
    ~Localized() override { Localization::Clear(); }

    // Labels under "UI", each with a LocalizedTextMesh whose fields are `localized`.
    void LoadLabels(const std::vector<std::pair<std::string, std::string>>& labels) {
        // Each pair becomes one child object: the name, then the component list as written by the
        // test. The commas go between the children because JSON allows none after the last.
        std::string children;
        for (const auto& [name, localized] : labels) {
            if (!children.empty())
                children += ",";
            children += R"({"name": ")" + name + R"(", "components": [)" + localized + "]}";
        }
        Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [)" + children +
             "]}]");
    }
    // The text is read through the base class, so the same call serves TextMeshLabel and RichText
    // labels.
    std::string Shown(const std::string& name) {
        return Scene().Find("UI/" + name)->GetComponent<ui::TextBase>()->GetText();
    }
    // Meant for labels that carry a LocalizedTextMesh. A label with LocalizedText has no such
    // component, and the pointer dereferenced here would be null.
    LocalizedTextMesh& Mesh(const std::string& name) {
        return *Scene().Find("UI/" + name)->GetComponent<LocalizedTextMesh>();
    }
};

// Ends in a comma and a space because the localizing component's JSON is appended to it. "Scene
// text" is what a label falls back to when its phrase has no translation.
constexpr const char* kLabel = R"({"type": "TextMeshLabel", "text": "Scene text"}, )";

// The labels take three kinds of source: a translated phrase, the component's own FallbackText,
// and the text the scene gave the label. FallbackText comes before the scene's text and is filled
// with the arguments too: "Own {0}" with "x" shows "Own x".
TEST_F(Localized, EveryLabelFollowsTheLanguage) {
    LoadLabels({
        {"Hello", std::string(kLabel) + R"({"type": "LocalizedTextMesh", "phrase": "hello"})"},
        {"Missing", std::string(kLabel) + R"({"type": "LocalizedTextMesh", "phrase": "nope"})"},
        {"Half",
         std::string(kLabel) + R"({"type": "LocalizedTextMesh", "phrase": "english_only"})"},
        {"Count", std::string(kLabel) +
                      R"({"type": "LocalizedTextMesh", "phrase": "count", "Args": ["3", "5"]})"},
        {"Braces", std::string(kLabel) + R"({"type": "LocalizedTextMesh", "phrase": "braces"})"},
        {"Fallback",
         std::string(kLabel) +
             R"({"type": "LocalizedTextMesh", "phrase": "nope", "FallbackText": "Own {0}",
                 "Args": ["x"]})"},
        {"Rich", R"({"type": "RichText", "text": "Scene text"},
                    {"type": "LocalizedText", "phrase": "hello"})"},
        {"RichMissing", R"({"type": "RichText", "text": "Scene text"},
                           {"type": "LocalizedText", "phrase": "nope"})"},
    });
    const struct {
        const char* label;
        const char* english;
        const char* russian;
    } cases[] = {
        {"Hello", "Hello", "Привет"},
        {"Missing", "Scene text", "Scene text"},  // the scene's text is the fallback
        {"Half", "Only English", "Scene text"},
        {"Count", "3 of 5", "3 из 5"},
        {"Braces", "{0} stays", "{0} остаётся"},  // no arguments: written as it is
        {"Fallback", "Own x", "Own x"},
        {"Rich", "Hello", "Привет"},  // the UI text label's counterpart
        {"RichMissing", "Scene text", "Scene text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(c.label), c.english) << c.label;
    // The switch goes to Russian and back because the fallback must survive the label's own
    // writes. "Half" shows "Only English", then "Scene text", then "Only English" again, which
    // works only if the scene's text was kept from before the first phrase was written over it.
    Localization::SetCurrentLanguage("Russian");
    for (const auto& c : cases)
        EXPECT_EQ(Shown(c.label), c.russian) << c.label;
    Localization::SetCurrentLanguage("English");
    for (const auto& c : cases)
        EXPECT_EQ(Shown(c.label), c.english) << c.label;
}

TEST_F(Localized, ADisabledLabelKeepsTheTextItLastWrote) {
    LoadLabels(
        {{"Hello", std::string(kLabel) + R"({"type": "LocalizedTextMesh", "phrase": "hello"})"}});
    // While disabled, the component misses the language switch and the label keeps its English
    // text. Enabling has to apply the phrase by itself, as no further switch comes.
    Mesh("Hello").SetEnabled(false);
    Localization::SetCurrentLanguage("Russian");
    EXPECT_EQ(Shown("Hello"), "Hello");
    Mesh("Hello").SetEnabled(true);
    EXPECT_EQ(Shown("Hello"), "Привет") << "enabling applies the current language";
}

// Writing "changed" into the label by hand serves as a marker below: it stays as long as the
// component doesn't apply its phrase again, so it tells a skipped refresh from one that gives the
// same text.
TEST_F(Localized, SetArgLengthensTheArgumentsAndReappliesOnlyOnAChange) {
    LoadLabels(
        {{"Slots", std::string(kLabel) + R"({"type": "LocalizedTextMesh", "phrase": "slots"})"}});
    auto& mesh = Mesh("Slots");
    auto& label = *Scene().Find("UI/Slots")->GetComponent<ui::TextMeshLabel>();
    // With no arguments at all the template isn't formatted, so its placeholders are shown as
    // written.
    EXPECT_EQ(Shown("Slots"), "[{0}|{1}|{2}]");

    // Setting index 2 on an empty list lengthens it to three. The two places before it are absent,
    // not empty, and are shown as nothing between the bars.
    mesh.SetArg("c", 2);
    EXPECT_EQ(mesh.Args(), (Args{std::nullopt, std::nullopt, "c"}));
    EXPECT_EQ(Shown("Slots"), "[||c]");

    label.SetText("changed");
    mesh.SetArg("c", 2);
    EXPECT_EQ(Shown("Slots"), "changed") << "the same argument changes nothing";
    // A negative index is ignored: the arguments keep their length and values, and the marker
    // stays.
    mesh.SetArg("c", -1);
    EXPECT_EQ(mesh.Args(), (Args{std::nullopt, std::nullopt, "c"}));
    EXPECT_EQ(Shown("Slots"), "changed");

    mesh.SetArg("", 1);  // an empty argument is not an absent one
    EXPECT_EQ(mesh.Args(), (Args{std::nullopt, "", "c"}));
    // The text equals the one shown before the marker, yet the marker is gone: going from absent
    // to empty counts as a change and applies the phrase again.
    EXPECT_EQ(Shown("Slots"), "[||c]");
    mesh.SetArg("a", 0);
    EXPECT_EQ(Shown("Slots"), "[a||c]");
}

// One argument for two placeholders: "{0}" could be filled and "{1}" could not. Nothing is filled
// in part; the whole template is shown in the current language.
TEST_F(Localized, ATemplateThatCantBeFilledIsShownAsWritten) {
    LoadLabels({{"Broken", std::string(kLabel) +
                               R"({"type": "LocalizedTextMesh", "phrase": "broken",
                                   "Args": ["one"]})"}});
    EXPECT_EQ(Shown("Broken"), "{0} and {1}");
    // The capture starts after loading, so the single warning expected below is that of the switch
    // to Russian.
    engine::ScopedLogCapture log;
    Localization::SetCurrentLanguage("Russian");
    EXPECT_EQ(Shown("Broken"), "{0} и {1}");
    ASSERT_EQ(log->Lines().size(), 1u);
    EXPECT_EQ(log->Lines()[0].level, engine::LogLevel::Warning);
}

}  // namespace

// A label whose scene gives it no text of its own shows a missing phrase's key, and each
// language's gap is warned about once however often the label refreshes.
TEST_F(Localized, APhraseMissingWithNoSceneTextShowsItsKeyAndWarnsOncePerLanguage) {
    // The capture starts before the labels load, because the first English warning is written
    // during loading.
    engine::ScopedLogCapture log;
    LoadLabels({
        {"Mesh", R"({"type": "TextMeshLabel"}, {"type": "LocalizedTextMesh", "phrase": "nope"})"},
        {"Rich", R"({"type": "RichText"}, {"type": "LocalizedText", "phrase": "nope"})"},
        {"Half",
         R"({"type": "TextMeshLabel"}, {"type": "LocalizedTextMesh", "phrase": "english_only"})"},
    });
    EXPECT_EQ(Shown("Mesh"), "nope");
    EXPECT_EQ(Shown("Rich"), "nope");
    EXPECT_EQ(Shown("Half"), "Only English");
    // The labels already showed English, so both languages come round again here. After the first
    // Russian switch nothing new may be warned about, and the last switch leaves English, which
    // "Half" needs below.
    for (const char* language : {"Russian", "English", "Russian", "English"})
        Localization::SetCurrentLanguage(language);
    // Applying a phrase by hand is one more refresh, and it must not repeat the warning either.
    Mesh("Mesh").Reapply();
    EXPECT_EQ(Shown("Half"), "Only English");
    std::vector<std::string> warnings;
    for (const auto& line : log->Lines())
        if (line.level == engine::LogLevel::Warning)
            warnings.push_back(line.text);
    // A gap is counted per phrase and language, not per label. 'UI/Rich' lacks the same phrase as
    // 'UI/Mesh' and adds no line, since 'UI/Mesh' has already reported it. The first line comes
    // from loading, the other two from the first switch to Russian.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "Phrase 'nope' has no English translation: 'UI/Mesh' shows its key",
                  "Phrase 'nope' has no Russian translation: 'UI/Mesh' shows its key",
                  "Phrase 'english_only' has no Russian translation: 'UI/Half' shows its key",
              }))
        << testing::PrintToString(warnings);
}

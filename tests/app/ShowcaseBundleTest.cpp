// `publish bundle`: the app's template filled in from the tests' own showcase.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/AppInfo.h"
#include "app/Showcase.h"
#include "app/ShowcaseBundle.h"
#include "platform/localization/CsvReader.h"
#include "platform/storage/TempDir.h"
#include "support/ShowcaseFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that can't be opened gives an empty string, not an error: a missing scene.json then shows
// up as a throw from `json::parse`. Binary mode keeps line ends as they were written.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Depth-first, an object before its children, so the first match in document order wins when a
// name is repeated. The pointer leads into `list`: the parsed document must outlive it.
const nlohmann::json* FindObject(const json& list, const std::string& name) {
    for (const json& o : list) {
        // An object without a name counts as "" and is passed over, though its children are still
        // searched.
        if (o.value("name", "") == name)
            return &o;
        if (o.contains("children")) {
            if (const json* found = FindObject(o["children"], name))
                return found;
        }
    }
    return nullptr;
}

// Every string of the scene, wherever it is.
void Strings(const json& v, std::vector<std::string>& out) {
    // Iterating a JSON object yields its values, so keys are not collected. Numbers, booleans and
    // nulls add nothing.
    if (v.is_string())
        out.push_back(v.get<std::string>());
    else if (v.is_structured())
        for (const json& child : v)
            Strings(child, out);
}

// phrase → {English, Russian} of one table.
std::map<std::string, std::pair<std::string, std::string>> Phrases(const fs::path& csv) {
    std::map<std::string, std::pair<std::string, std::string>> out;
    auto read = localization::ReadCsv(Read(csv));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
    // result can't do.
    EXPECT_TRUE(read.ok) << csv << ": " << read.error;
    // Rows of fewer than three fields are skipped, and a phrase listed twice keeps its last row.
    for (const auto& row : read.rows)
        if (row.fields.size() >= 3)
            out[row.fields[0]] = {row.fields[1], row.fields[2]};
    return out;
}

// Loads the fixture showcase afresh for each test, since gtest builds a new fixture object every
// time. A test may therefore change `m_showcase` before bundling without touching the others.
class ShowcaseBundle : public testing::Test {
protected:
    void SetUp() override {
        auto loaded = showcase::Load(testsupport::kFixtureShowcase);
        // A fatal failure in SetUp keeps the test body from running, and the dereference below
        // needs a value.
        ASSERT_TRUE(loaded.showcase);
        m_showcase = *loaded.showcase;
    }
    // The template comes from the source tree's assets folder, joined to the macro as a string
    // literal. `out` need not exist beforehand.
    showcase::Problems BundleInto(const fs::path& out) {
        return showcase::Bundle(m_showcase, ADDON_SOURCE_DIR "/assets", out);
    }
    showcase::Showcase m_showcase;
    storage_test::TempDir m_dir;
};

TEST_F(ShowcaseBundle, FillsTheTemplateFromTheShowcase) {
    const fs::path out = m_dir / "assets";
    auto problems = BundleInto(out);
    // The streamed message is evaluated only on failure, so `list[0]` isn't read when there are no
    // problems.
    ASSERT_FALSE(problems.HasErrors()) << problems.list[0].ToString();

    const json scene = json::parse(Read(out / "scene.json"));
    // One slot per screenshot, spaced as the template's first, the content as tall as they are.
    const json* content = FindObject(scene["objects"], "Content");
    // `content` points into `scene`, and `slots` is a reference into it in turn.
    ASSERT_TRUE(content);
    const json& slots = (*content)["children"];
    const std::size_t shots = m_showcase.config.screenshots.size();
    // The indexes 2 and 3 below belong to the second screenshot, so one shot would not be enough.
    ASSERT_GE(shots, 2u);
    // Two children per screenshot, the picture and then its caption: shot n sits at 2(n-1) and its
    // caption right after, which puts Caption2 at index 3.
    ASSERT_EQ(slots.size(), 2 * shots);
    EXPECT_EQ(slots[0]["name"], "Shot1");
    EXPECT_EQ(slots[3]["name"], "Caption2");
    EXPECT_EQ(slots[2]["components"][0]["sprite"], "images/screenshot_2.png");
    EXPECT_EQ(slots[3]["components"][1]["phrase"], "shot_2");
    // Positions grow upwards, so the second slot lies at a lower y and the pitch is negative.
    const float pitch = slots[2]["rect"]["anchoredPosition"][1].get<float>() -
                        slots[0]["rect"]["anchoredPosition"][1].get<float>();
    EXPECT_LT(pitch, -500);  // a picture and its caption fit between two slots
    // Negated, the position becomes a distance down from the top, and adding the height gives the
    // caption's lower edge. With y = -1200 and a height of 80 it is 1280, and the content must
    // then be taller than 1280 but under 1340.
    const float captionBottom = -slots.back()["rect"]["anchoredPosition"][1].get<float>() +
                                slots.back()["rect"]["sizeDelta"][1].get<float>();
    const float height = (*content)["rect"]["sizeDelta"][1].get<float>();
    EXPECT_GT(height, captionBottom);
    EXPECT_LT(height, captionBottom + 60);
    for (std::size_t i = 1; i <= shots; ++i)
        EXPECT_TRUE(fs::is_regular_file(out / ("images/screenshot_" + std::to_string(i) + ".png")));
    // One past the last number must be absent, so no picture beyond the showcase's own is written.
    EXPECT_FALSE(fs::exists(out / ("images/screenshot_" + std::to_string(shots + 1) + ".png")));

    // No role and no placeholder is left; the showcase's colours and keys are in.
    std::vector<std::string> strings;
    Strings(scene, strings);
    // `rfind` with position 0 matches only at the start of the string, whereas a '%' is refused
    // anywhere in it. A fixture text with a real percent sign in the scene would fail here too.
    for (const std::string& s : strings) {
        EXPECT_NE(s.rfind("theme:", 0), 0u) << s;
        EXPECT_EQ(s.find('%'), std::string::npos) << s;
    }
    const std::string text = scene.dump();
    // Each channel is the byte over 255 held as a float and printed as a double: 0x2e is 46, and
    // 46 / 255 gives 0.180392. The text has no spaces because `dump()` without an indent writes
    // none.
    EXPECT_NE(text.find("[0.18039216101169586,0.41960784792900085,0.29019609093666077,1.0]"),
              std::string::npos)
        << "the button role's #2e6b4a";
    // The quotes around 4242 are part of the search: the id must be a whole string value, not a
    // number or a piece of a longer one.
    for (const char* value :
         {"mossy-banner-key", "\"4242\"", "mossy-burrows.mcaddon",
          "https://keys.mossy-burrows.invalid/keys.json", "privacy@mossy-burrows.example"})
        EXPECT_NE(text.find(value), std::string::npos) << value;

    // The phrases: generic ones filled in, the showcase's own, the add-on's facts read from it.
    auto generic = Phrases(out / "localization/screens.csv");
    // `operator[]` adds an empty pair for a phrase the table lacks, so a missing phrase fails the
    // search instead of crashing.
    EXPECT_NE(generic["policy_links"].first.find("Last updated: 5 November 2026"),
              std::string::npos);
    EXPECT_NE(generic["policy_links"].second.find("5 ноября 2026 г."), std::string::npos);
    EXPECT_NE(generic["policy_links"].first.find("mossy-burrows.example/privacy</link>"),
              std::string::npos);
    EXPECT_NE(generic["disclaimer_text"].second.find(testsupport::kFixtureTitleRu),
              std::string::npos);
    // The network the config names is named; the one it leaves out keeps its part alone.
    for (const char* phrase : {"policy_text", "policy_links"}) {
        SCOPED_TRACE(phrase);
        const auto& [en, ru] = generic[phrase];
        // A named network gets its name in brackets before the comma; without a name the comma
        // follows the word directly, with no empty brackets or stray space.
        EXPECT_NE(en.find("our primary advertising network (Moss Ads), which"), std::string::npos);
        EXPECT_NE(ru.find("нашей основной рекламной сети (Мох Реклама), которая"),
                  std::string::npos);
        EXPECT_NE(en.find("our secondary advertising network, which"), std::string::npos);
        EXPECT_NE(ru.find("нашей запасной рекламной сети, которая"), std::string::npos);
    }
    for (const auto& [phrase, cells] : generic) {
        EXPECT_EQ(cells.first.find('%'), std::string::npos) << phrase;
        EXPECT_EQ(cells.second.find('%'), std::string::npos) << phrase;
    }
    auto own = Phrases(out / "localization/showcase.csv");
    // No title in the config: the packs' own names, in each language.
    EXPECT_EQ(own["addon_title"], std::make_pair(std::string(testsupport::kFixtureTitleEn),
                                                 std::string(testsupport::kFixtureTitleRu)));
    EXPECT_EQ(own["shot_2"].second, "Лампа в каждом туннеле");
    // The expected size is worked out from the archive itself, so the fixture can be rebuilt
    // without editing this test.
    const std::string size = showcase::FormatSize(fs::file_size(testsupport::kFixtureArchive)).en;
    EXPECT_NE(own["description_rich"].first.find("Version 0.3 · " + size +
                                                 "\nNeeds game version "
                                                 "1.21 or newer"),
              std::string::npos)
        << own["description_rich"].first;
    EXPECT_NE(own["description_rich"].second.find("Нужна версия игры 1.21 или новее"),
              std::string::npos);
    // The help phrase may be shorter than the manual: it is compared with as many of the manual's
    // leading bytes as it has itself.
    EXPECT_EQ(own["help_rich"].first,
              m_showcase.manual.en.substr(0, own["help_rich"].first.size()));

    // The identity the app takes from it.
    std::string error;
    // Reads back what the bundle just wrote, so the writer and the reader of the app's identity
    // are held to the same format.
    auto info = showcase::ReadAppInfo(out, error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->id, "org.showcasefixture.mossyburrows");
    // With an identity the data folder takes the id; the plain app's name for it is checked in the
    // last test.
    EXPECT_EQ(info->DataFolderName(), "org.showcasefixture.mossyburrows");
    EXPECT_EQ(info->nameRu, "Мшистые норы");
    EXPECT_EQ(info->versionName, "0.3");
    EXPECT_EQ(info->versionCode, 3);
    EXPECT_TRUE(fs::is_regular_file(out / "addons" / testsupport::kFixtureArchiveName));
}

TEST_F(ShowcaseBundle, ReplacesOnlyAnEarlierBundle) {
    // A folder that is not a bundle is never replaced, whatever it holds.
    const fs::path other = m_dir / "photos";
    fs::create_directories(other);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // bundle is tried.
    std::ofstream(other / "holiday.png") << "mine";
    auto refused = BundleInto(other);
    ASSERT_TRUE(refused.HasErrors());
    EXPECT_NE(refused.list[0].message.find("neither empty nor a bundle"), std::string::npos);
    EXPECT_EQ(Read(other / "holiday.png"), "mine");
    // Only "photos" is there: a refusal leaves no working folder beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);

    // An earlier bundle is replaced whole: what the new one lacks is gone, nothing is left beside.
    const fs::path out = m_dir / "assets";
    ASSERT_FALSE(BundleInto(out).HasErrors());
    // Stands for a picture of an earlier, longer showcase. It needs a fixture with fewer than
    // seven screenshots, or the new bundle would write the same name.
    std::ofstream(out / "images" / "screenshot_7.png") << "stale";
    ASSERT_FALSE(BundleInto(out).HasErrors());
    EXPECT_FALSE(fs::exists(out / "images" / "screenshot_7.png"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"assets", "photos"}));
}

TEST_F(ShowcaseBundle, NamesARoleTheAppLacks) {
    // Added after loading, so the config's parser never sees the role and the error has to come
    // from `Bundle`.
    m_showcase.config.theme.push_back({"buton", {1, 0, 0, 1}});
    const fs::path out = m_dir / "assets";
    auto problems = BundleInto(out);
    ASSERT_TRUE(problems.HasErrors());
    EXPECT_EQ(problems.list[0].ToString(),
              "showcase.json: theme.buton: error: the app has no colour role 'buton'; did you "
              "mean 'button'?");
    // The error leaves no half-filled folder behind.
    EXPECT_FALSE(fs::exists(out));
}

TEST(ShowcaseFacts, SizesVersionsAndDatesAsPeopleRead) {
    // Kilobytes are rounded up to a whole number, at least 1, and megabytes up to a tenth. The
    // unit follows the byte count, not the rounded figure: 1048575 is still "1024 KB". 2.3 MB is
    // 2411724.8 bytes, so 2411724 fits in it and 2411725 becomes 2.4.
    const struct {
        std::uint64_t bytes;
        const char *en, *ru;
    } sizes[] = {{0, "1 KB", "1 КБ"},
                 {1, "1 KB", "1 КБ"},
                 {2355, "3 KB", "3 КБ"},
                 {4096, "4 KB", "4 КБ"},
                 {1048575, "1024 KB", "1024 КБ"},
                 {1048576, "1 MB", "1 МБ"},
                 {2411725, "2.4 MB", "2,4 МБ"},  // a byte over 2.3 MB: rounded up
                 {2411724, "2.3 MB", "2,3 МБ"}};
    for (const auto& c : sizes) {
        EXPECT_EQ(showcase::FormatSize(c.bytes).en, c.en) << c.bytes;
        EXPECT_EQ(showcase::FormatSize(c.bytes).ru, c.ru) << c.bytes;
    }
    // Only a third part that is exactly 0 is dropped: "1.20.0" keeps its 20, "2.0" has no third
    // part, and the 10 of "1.0.10" merely ends in a zero.
    EXPECT_EQ(showcase::ShortVersion("1.2.0"), "1.2");
    EXPECT_EQ(showcase::ShortVersion("1.20.0"), "1.20");
    EXPECT_EQ(showcase::ShortVersion("1.20.1"), "1.20.1");
    EXPECT_EQ(showcase::ShortVersion("2.0"), "2.0");
    EXPECT_EQ(showcase::ShortVersion("1.0.10"), "1.0.10");
    EXPECT_EQ(showcase::FormatDate("2026-03-01").en, "1 March 2026");
    EXPECT_EQ(showcase::FormatDate("2026-12-31").ru, "31 декабря 2026 г.");
}

TEST(ShowcaseAppInfo, AFolderWithoutOneRunsAsThePlainAppAndABrokenOneIsAnError) {
    storage_test::TempDir dir;
    std::string error;
    // No result with an empty error means there is no app.json; no result with a text means there
    // is one that can't be used. Callers need both to tell the cases apart.
    EXPECT_FALSE(showcase::ReadAppInfo(dir.Path(), error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(showcase::AppInfo{}.DataFolderName(), "addon-showcase");

    // In order: cut-off JSON, an id without a dot, a missing Russian name, a version code over
    // 2147483647 (the largest 32-bit signed value), another format number, and an icon path that
    // climbs out of the folder.
    const char* broken[] = {
        "{",
        R"({"format": 1, "id": "caves", "name": {"en": "A", "ru": "Б"},
            "version": {"name": "1", "code": 1}})",
        R"({"format": 1, "id": "com.a.b", "name": {"en": "A"}, "version": {"name": "1", "code": 1}})",
        R"({"format": 1, "id": "com.a.b", "name": {"en": "A", "ru": "Б"},
            "version": {"name": "1", "code": 3000000000}})",
        R"({"format": 2, "id": "com.a.b", "name": {"en": "A", "ru": "Б"},
            "version": {"name": "1", "code": 1}})",
        R"({"format": 1, "id": "com.a.b", "name": {"en": "A", "ru": "Б"},
            "version": {"name": "1", "code": 1}, "icon": "../../etc/icon.png"})",
    };
    for (const char* text : broken) {
        // Each text replaces the one before, and the stream closes before the folder is read.
        std::ofstream(dir / "app.json", std::ios::trunc) << text;
        EXPECT_FALSE(showcase::ReadAppInfo(dir.Path(), error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace

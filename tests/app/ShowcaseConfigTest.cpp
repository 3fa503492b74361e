/*
 * Checks how a showcase folder becomes a config, from the JSON text alone up to the files it
 * names. Most parser tests start from one valid config and change a single piece of it, so that a
 * reported problem can be traced to that edit. Problems are compared as printed lines, which makes
 * their wording, and in places their order, part of what is tested. The last tests write a real
 * folder for `Load`, which adds the checks on files and reads the texts in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Showcase.h"

namespace {

namespace fs = std::filesystem;
using showcase::ParseConfig;
using showcase::Problem;

// A config with every field, each valid.
const char* const kValid = R"({
  "format": 1,
  "app": {"id": "com.example.caves", "name": {"en": "Caves", "ru": "Пещеры"},
          "version": {"name": "1.2", "code": 12}},
  "addon": {"archive": "caves.mcaddon", "title": {"en": "Caves", "ru": ""},
            "site": "https://caves.example/", "help": "https://caves.example/help",
            "description": {"en": "texts/description.en.txt", "ru": "texts/description.ru.txt"},
            "manual": {"en": "texts/manual.en.txt", "ru": "texts/manual.ru.txt"}},
  "cover": "images/cover.png",
  "screenshots": [{"file": "images/1.png", "caption": {"en": "One", "ru": "Один"}},
                  {"file": "images/2.png", "caption": {"en": "Two", "ru": "Два"}}],
  "privacy": {"email": "privacy@caves.example", "policy": "https://caves.example/privacy",
              "date": "2024-02-29"},
  "ads": {"keys": "https://caves.example/keys.json", "secondary": "123",
          "defaults": {"app": "a", "banner": "b", "interstitial": "i", "rewarded": "r",
                       "native": "n"},
          "networks": {"primary": {"en": "Alpha Ads", "ru": "Альфа"}}},
  "theme": {"accent": "#3a5c9e", "text": [0.8, 0.85, 0.95], "veil": "#00000080"},
  "store": {"sizes": ["1080x1920", "1536x2048"]}
})";

// Keeps the order of the list, which some tests compare as a whole.
std::vector<std::string> Lines(const showcase::Problems& problems) {
    std::vector<std::string> out;
    for (const Problem& p : problems.list)
        out.push_back(p.ToString());
    return out;
}

// kValid with one text replaced (the first occurrence).
std::string With(const std::string& from, const std::string& to) {
    // If `from` is not in the config, the EXPECT names it and `replace` then throws
    // `std::out_of_range` on npos. So an edit that no longer matches `kValid` can't run on as an
    // unchanged config.
    std::string text = kValid;
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(ShowcaseConfig, ReadsEveryFieldOfAValidConfig) {
    auto parsed = ParseConfig(kValid);
    ASSERT_TRUE(parsed.config) << testing::PrintToString(Lines(parsed.problems));
    // A config alone is not enough: nothing at all may be reported for valid input.
    EXPECT_TRUE(parsed.problems.list.empty());
    // A reference into `parsed`, as is the pointer from `ThemeColor` below.
    const auto& c = *parsed.config;
    EXPECT_EQ(c.app.id, "com.example.caves");
    EXPECT_EQ(c.app.name.ru, "Пещеры");
    EXPECT_EQ(c.app.version.name, "1.2");
    EXPECT_EQ(c.app.version.code, 12);
    EXPECT_EQ(c.addon.title.en, "Caves");
    EXPECT_EQ(c.addon.title.ru, "");  // left to the packs' names
    EXPECT_EQ(c.addon.manual.ru, "texts/manual.ru.txt");
    ASSERT_EQ(c.screenshots.size(), 2u);
    EXPECT_EQ(c.screenshots[1].file, "images/2.png");
    EXPECT_EQ(c.screenshots[1].caption.en, "Two");
    EXPECT_EQ(c.privacy.date, "2024-02-29");
    EXPECT_EQ(c.ads.defaults.native, "n");
    EXPECT_EQ(c.ads.secondaryId, "123");
    EXPECT_EQ(c.ads.primaryName, (showcase::Localized{"Alpha Ads", "Альфа"}));
    EXPECT_EQ(c.ads.secondaryName, showcase::Localized{}) << "a network the config leaves out";
    ASSERT_EQ(c.theme.size(), 3u);
    EXPECT_EQ(c.theme[0].first, "accent");  // in the file's order
    const showcase::Color* accent = c.ThemeColor("accent");
    ASSERT_TRUE(accent);
    // 0x3a is 58, so the channel is 58 / 255, about 0.227.
    EXPECT_FLOAT_EQ(accent->r, 0x3a / 255.0f);
    EXPECT_FLOAT_EQ(accent->b, 0x9e / 255.0f);
    // Six digits leave the colour opaque. The veil's eight digits end in the alpha, 0x80, which
    // gives 128 / 255 or about 0.502.
    EXPECT_FLOAT_EQ(accent->a, 1);
    EXPECT_FLOAT_EQ(c.ThemeColor("veil")->a, 0x80 / 255.0f);
    // List channels are taken as they stand, with no division by 255.
    EXPECT_FLOAT_EQ(c.ThemeColor("text")->g, 0.85f);
    EXPECT_EQ(c.storeSizes, (std::vector<showcase::StoreSize>{{1080, 1920}, {1536, 2048}}));
}

TEST(ShowcaseConfig, OptionalPartsTakeTheirDefaults) {
    // The comma before the section goes with it: left behind, it would make the JSON invalid.
    std::string text = With(R"(,
  "store": {"sizes": ["1080x1920", "1536x2048"]})",
                            "");
    auto parsed = ParseConfig(text);
    ASSERT_TRUE(parsed.config) << testing::PrintToString(Lines(parsed.problems));
    // With no store section there is still one size. The icon is a field `kValid` never sets, so
    // it is empty with no problem reported.
    EXPECT_EQ(parsed.config->storeSizes, (std::vector<showcase::StoreSize>{{1080, 1920}}));
    EXPECT_TRUE(parsed.config->app.icon.empty());
}

// One mistake each: the line names the field and says what to do.
TEST(ShowcaseConfig, EachMistakeIsNamedByItsFieldWithWhatToDo) {
    // `expected` is the beginning of a line, long enough to tell the field and the mistake; the
    // advice after it may be reworded freely.
    struct Case {
        std::string from, to, expected;
    };
    // Every edit must leave valid JSON, or only a syntax error would be reported. That is why the
    // empty screenshots case moves the old list under a new key "x" instead of cutting it out.
    const std::vector<Case> cases = {
        {R"("format": 1)", R"("format": 2)", "showcase.json: format: error: must be 1"},
        {R"("id": "com.example.caves")", R"("id": "caves")",
         "showcase.json: app.id: error: 'caves' is not reverse DNS"},
        {R"("id": "com.example.caves")", R"("id": "com.1example.caves")",
         "showcase.json: app.id: error: 'com.1example.caves' is not reverse DNS"},
        {R"("name": {"en": "Caves", "ru": "Пещеры"})", R"("name": {"en": "Caves"})",
         "showcase.json: app.name.ru: error: required field is missing"},
        {R"("code": 12)", R"("code": 0)",
         "showcase.json: app.version.code: error: must be a whole"},
        {R"("code": 12)", R"("code": "12")",
         "showcase.json: app.version.code: error: must be a whole"},
        {R"("archive": "caves.mcaddon")", R"("archive": "../caves.mcaddon")",
         "showcase.json: addon.archive: error: '../caves.mcaddon' must be a path relative"},
        {R"("archive": "caves.mcaddon")", R"("archive": "/tmp/caves.mcaddon")",
         "showcase.json: addon.archive: error: '/tmp/caves.mcaddon' must be a path relative"},
        {R"("archive": "caves.mcaddon")", R"("archive": "caves.zip")",
         "showcase.json: addon.archive: error: 'caves.zip' must be a .mcaddon or .mcpack"},
        {R"("site": "https://caves.example/")", R"("site": "http://caves.example/")",
         "showcase.json: addon.site: error: 'http://caves.example/' must be an https://"},
        {R"("title": {"en": "Caves", "ru": ""})", R"("titel": {"en": "Caves", "ru": ""})",
         "showcase.json: addon.titel: error: unknown field; did you mean 'title'?"},
        {R"("cover": )", R"("covr": )",
         "showcase.json: covr: error: unknown field; did you mean 'cover'?"},
        {R"("file": "images/2.png")", R"("flie": "images/2.png")",
         "showcase.json: screenshots[1].flie: error: unknown field; did you mean 'file'?"},
        {R"("caption": {"en": "Two", "ru": "Два"})", R"("caption": {"en": "Two", "ru": 2})",
         "showcase.json: screenshots[1].caption.ru: error: must be a text, not a number"},
        {R"("email": "privacy@caves.example")", R"("email": "privacy")",
         "showcase.json: privacy.email: error: 'privacy' is not an e-mail address"},
        {R"("date": "2024-02-29")", R"("date": "2023-02-29")",
         "showcase.json: privacy.date: error: '2023-02-29' is not a date as YYYY-MM-DD"},
        {R"("date": "2024-02-29")", R"("date": "1 March 2026")",
         "showcase.json: privacy.date: error: '1 March 2026' is not a date"},
        {R"("keys": "https://caves.example/keys.json")", R"("keys": "file:///keys.json")",
         "showcase.json: ads.keys: error: 'file:///keys.json' must be an https://"},
        {R"("native": "n")", R"("native": "")",
         "showcase.json: ads.defaults.native: error: must not be empty"},
        {R"("primary": {)", R"("primry": {)",
         "showcase.json: ads.networks.primry: error: unknown field; did you mean 'primary'?"},
        {R"({"en": "Alpha Ads", "ru": "Альфа"})", R"({"en": "Alpha Ads"})",
         "showcase.json: ads.networks.primary.ru: error:"},
        {R"("accent": "#3a5c9e")", R"("accent": "#3a5c9")",
         "showcase.json: theme.accent: error: '#3a5c9' is not \"#rrggbb\""},
        {R"("accent": "#3a5c9e")", R"("accent": "#3a5c9g")",
         "showcase.json: theme.accent: error: '#3a5c9g' is not \"#rrggbb\""},
        // A colour written on the 0-255 scale would draw white.
        {R"("text": [0.8, 0.85, 0.95])", R"("text": [204, 217, 242])",
         "showcase.json: theme.text: error: channels run from 0 to 1, not 0 to 255"},
        {R"("text": [0.8, 0.85, 0.95])", R"("text": [0.8, 0.85])",
         "showcase.json: theme.text: error: a colour list holds 3 or 4 channels"},
        {R"("text": [0.8, 0.85, 0.95])", R"("Text": [0.8, 0.85, 0.95])",
         "showcase.json: theme.Text: error: a role name is lower-case"},
        {R"("1536x2048")", R"("1536 x 2048")",
         "showcase.json: store.sizes[1]: error: must be a size like \"1080x1920\""},
        {R"("1536x2048")", R"("1080x1920")",
         "showcase.json: store.sizes[1]: error: is listed twice"},
        {R"("screenshots": [)", R"("screenshots": [], "x": [)",
         "showcase.json: screenshots: error: must hold 1 to 8 screenshots, not 0"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseConfig(With(c.from, c.to));
        EXPECT_FALSE(parsed.config) << c.to;
        auto lines = Lines(parsed.problems);
        // One edit can cause several problems: "covr" is an unknown field, and "cover" is then
        // missing as well. So it is enough that one of the lines begins as expected.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.rfind(c.expected, 0) == 0; }))
            << c.to << "\n got: " << testing::PrintToString(lines);
    }
}

TEST(ShowcaseConfig, ReportsEveryProblemAtOnce) {
    std::string text = With(R"("id": "com.example.caves")", R"("id": "caves")");
    // 9 and the 34 below are the lengths of the texts searched for; they must change together with
    // them. The e-mail's text includes its trailing comma and space, which keeps the JSON valid.
    text.replace(text.find(R"("cover": )"), 9, R"("covr": )");
    text.replace(text.find(R"("email": "privacy@caves.example", )"), 34, "");
    auto parsed = ParseConfig(text);
    // `config` is set only when there is no error; `partial` holds the readable fields even then.
    EXPECT_FALSE(parsed.config);
    // What could be read is kept, the fields in error left empty.
    ASSERT_TRUE(parsed.partial);
    EXPECT_EQ(parsed.partial->addon.archive, "caves.mcaddon");
    EXPECT_EQ(parsed.partial->cover, "");
    auto lines = Lines(parsed.problems);
    // The whole list is compared, so neither an extra line nor another order passes. The unknown
    // top-level field comes first, though "app" stands before it in the text; the known fields
    // follow.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "showcase.json: covr: error: unknown field; did you mean 'cover'?",
                         "showcase.json: app.id: error: 'caves' is not reverse DNS: write it "
                         "like com.example.caves (letters, digits and '_', each part starting "
                         "with a letter)",
                         "showcase.json: cover: error: required field is missing",
                         "showcase.json: privacy.email: error: required field is missing",
                     }));
}

TEST(ShowcaseConfig, SyntaxErrorsGiveLineAndColumn) {
    // Line 3, the comma missing after "1": the parser stops in the string that follows.
    auto parsed = ParseConfig("{\n  \"format\": 1\n  \"app\": {}\n}");
    // A syntax error ends the reading, so it is the only problem: no fields are reported missing
    // on top of it.
    ASSERT_EQ(parsed.problems.list.size(), 1u);
    const Problem& p = parsed.problems.list[0];
    EXPECT_EQ(p.line, 3);
    EXPECT_GE(p.column, 3);
    EXPECT_LE(p.column, 7);  // within the string the parser did not expect
    EXPECT_NE(p.ToString().find(": error: not valid JSON"), std::string::npos) << p.ToString();

    // Input that ends too early still gets a position, on its last line.
    auto truncated = ParseConfig("{\"format\": ");
    ASSERT_EQ(truncated.problems.list.size(), 1u);
    EXPECT_EQ(truncated.problems.list[0].line, 1);

    // Valid JSON of the wrong kind gives one message about the whole, not one for each missing
    // field.
    auto list = ParseConfig("[1]");
    ASSERT_EQ(list.problems.list.size(), 1u);
    EXPECT_EQ(list.problems.list[0].message, "must be one JSON object, not a list");
}

TEST(ShowcaseConfig, SizeAndDepthLimitsComeBeforeTheParser) {
    showcase::ShowcaseLimits limits;
    // The limit is inclusive: 65 bytes are refused for their size, while 64 blanks get through to
    // the parser and fail there as invalid JSON.
    limits.configBytes = 64;
    auto large = ParseConfig(std::string(65, ' '), limits);
    ASSERT_EQ(large.problems.list.size(), 1u);
    EXPECT_EQ(large.problems.list[0].message, "larger than 64 bytes");
    EXPECT_TRUE(
        ParseConfig(std::string(64, ' '), limits).problems.list[0].message.find("not valid JSON") ==
        0);

    // Deep enough to exhaust the stack of a recursive reader unchecked.
    std::string deep = "{\"theme\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The brackets are balanced, so depth is the only thing wrong. The text is 200010 bytes long,
    // and the default size limit must stay above that or the other message would come first.
    auto nested = ParseConfig(deep);
    ASSERT_EQ(nested.problems.list.size(), 1u);
    EXPECT_EQ(nested.problems.list[0].message, "nested deeper than 16 levels");

    // Back to the defaults, or the 64-byte limit above would refuse the config before any string
    // is looked at.
    limits = {};
    limits.stringBytes = 8;
    auto longText =
        ParseConfig(With(R"("secondary": "123")", R"("secondary": "123456789")"), limits);
    EXPECT_FALSE(longText.config);
    // Many other strings of the config are longer than 8 bytes and are reported too, so the one
    // line is looked for among them. The edited id has 9 bytes, one too many.
    bool named = false;
    for (const auto& line : Lines(longText.problems))
        named = named || line == "showcase.json: ads.secondary: error: longer than 8 bytes";
    EXPECT_TRUE(named) << testing::PrintToString(Lines(longText.problems));
}

TEST(ShowcaseConfig, ReverseDnsAndNearestName) {
    // At least two parts, each beginning with a letter and going on with letters, digits or '_'.
    // Capitals are accepted.
    for (const char* good : {"com.example.caves", "org.a_b.C9", "io.x"})
        EXPECT_TRUE(showcase::IsReverseDns(good)) << good;
    // Covers a missing dot, empty parts at the start, middle and end, and parts with a wrong first
    // or later character. Letters outside ASCII don't count as letters.
    for (const char* bad : {"", "caves", "com..caves", ".com.caves", "com.caves.", "com.9x",
                            "com.ex-ample", "com.ex ample", "com.пещеры", "com._x"})
        EXPECT_FALSE(showcase::IsReverseDns(bad)) << bad;
    // Well formed but 151 characters long, so its length is the only ground for refusal.
    EXPECT_FALSE(showcase::IsReverseDns("a." + std::string(149, 'b')));

    const std::vector<std::string_view> known = {"archive", "title", "site", "help"};
    // Two swapped letters, a different case or one letter too many still find the name. A word
    // unlike all of them gives an empty result, so no misleading "did you mean" is printed.
    EXPECT_EQ(showcase::NearestName("titel", known), "title");
    EXPECT_EQ(showcase::NearestName("Archive", known), "archive");
    EXPECT_EQ(showcase::NearestName("sites", known), "site");
    EXPECT_EQ(showcase::NearestName("description", known), "");
    // Far longer than any known name, so nothing can be near it.
    EXPECT_EQ(showcase::NearestName(std::string(1000, 'a'), known), "");
}

// A folder on disk that loads without a problem, made anew for each test, which then spoils only
// the parts it is about.
class ShowcaseFolder : public testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture that run side by side
        // don't share a folder.
        m_dir =
            fs::temp_directory_path() /
            ("showcase-load-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that stopped before TearDown may have left; an old symlink or folder
        // would upset the files written below.
        fs::remove_all(m_dir);
        // `Write` doesn't create folders, so these must come before the first file in them.
        fs::create_directories(m_dir / "texts");
        fs::create_directories(m_dir / "images");
        Write("showcase.json", kValid);
        // One byte is enough: loading checks that these files are there, not what they contain.
        for (const char* f : {"caves.mcaddon", "images/cover.png", "images/1.png", "images/2.png"})
            Write(f, "x");
        // Each text holds its own path, so a test can see that every field got the right file and
        // language.
        for (const char* f : {"texts/description.en.txt", "texts/description.ru.txt",
                              "texts/manual.en.txt", "texts/manual.ru.txt"})
            Write(f, std::string("<b>") + f + "</b>");
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // Replaces an existing file. The temporary stream closes at the end of the statement, so the
    // text can be read at once.
    void Write(const std::string& relative, const std::string& text) {
        std::ofstream(m_dir / relative, std::ios::binary) << text;
    }
    fs::path m_dir;
};

TEST_F(ShowcaseFolder, LoadsTheConfigAndItsTexts) {
    auto loaded = showcase::Load(m_dir);
    ASSERT_TRUE(loaded.showcase) << testing::PrintToString(Lines(loaded.problems));
    EXPECT_EQ(loaded.showcase->description.ru, "<b>texts/description.ru.txt</b>");
    EXPECT_EQ(loaded.showcase->manual.en, "<b>texts/manual.en.txt</b>");
    EXPECT_EQ(loaded.showcase->PathOf("images/1.png"), m_dir / "images/1.png");
}

TEST_F(ShowcaseFolder, NamesEveryMissingOrUnfitFile) {
    fs::remove(m_dir / "images/2.png");
    fs::remove(m_dir / "texts/manual.ru.txt");
    // The name exists, so this must be told apart from a missing file: "is not a regular file" and
    // not "does not exist".
    fs::create_directory(m_dir / "texts/manual.ru.txt");  // a folder where a text should be
    fs::remove(m_dir / "caves.mcaddon");
    // The link's target is a regular file, yet the link is refused: the entry itself is judged,
    // not what it leads to. Otherwise a showcase could pull in files from outside its folder.
    fs::create_symlink("/etc/passwd", m_dir / "caves.mcaddon");
    showcase::ShowcaseLimits limits;
    // The fixture's own texts stay below 40 bytes (the Russian description has 31), so only the
    // 41-byte one written next is too large.
    limits.textBytes = 40;
    Write("texts/description.en.txt", std::string(41, 'a'));
    auto loaded = showcase::Load(m_dir, limits);
    EXPECT_FALSE(loaded.showcase);
    // A path that leads to no usable file is reported at its field in showcase.json, a text that
    // is too large under the text's own name. The order is archive, screenshots, descriptions,
    // manuals.
    EXPECT_EQ(Lines(loaded.problems),
              (std::vector<std::string>{
                  "showcase.json: addon.archive: error: 'caves.mcaddon' is not a regular file",
                  "showcase.json: screenshots[1].file: error: 'images/2.png' does not exist in "
                  "the showcase folder",
                  "texts/description.en.txt: error: larger than 40 bytes",
                  "showcase.json: addon.manual.ru: error: 'texts/manual.ru.txt' is not a "
                  "regular file",
              }));
}

TEST_F(ShowcaseFolder, AFolderWithoutConfigSaysSo) {
    fs::remove(m_dir / "showcase.json");
    auto loaded = showcase::Load(m_dir);
    // Without a config no other file is looked for, so this is the only problem, and it has no
    // field or line to name.
    ASSERT_EQ(loaded.problems.list.size(), 1u);
    EXPECT_EQ(loaded.problems.list[0].ToString(),
              "showcase.json: error: missing: the folder holds no showcase.json");
}

}  // namespace

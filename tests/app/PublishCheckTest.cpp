// `publish check` on a small showcase of the test's own: a clean one passes, and each mistake
// planted in it, alone or together with others, is reported on its own line with where it is.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/PublishCheck.h"
#include "backends/desktop/AddonFiles.h"
#include "backends/png/Png.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Writes a plain grey image, as only format and size matter to the checks. A failed assertion
// leaves just this helper, and the test goes on without the file.
void WritePng(const fs::path& path, int w, int h) {
    // The width is widened to size_t first, so that the product isn't computed in int.
    std::vector<std::uint8_t> rgb(static_cast<size_t>(w) * h * 3, 90), out;
    std::string error;
    ASSERT_TRUE(png::EncodeRgb(w, h, rgb.data(), w * 3, out, error)) << error;
    // Built from iterators, so zero bytes in the PNG data don't cut the string short.
    addontest::WriteFile(path, std::string(out.begin(), out.end()));
}

// The paths are relative to the showcase folder and must match the files MakeShowcase writes.
// Several mistakes search this text for quoted values, so changing a value here means changing
// their search strings too.
constexpr const char* kConfig = R"({
  "format": 1,
  "app": {"id": "org.fixture.lamps", "name": {"en": "Lamps", "ru": "Лампы"},
          "version": {"name": "1.0", "code": 1}},
  "addon": {"archive": "lamps.mcaddon", "site": "https://lamps.example/",
            "description": {"en": "texts/description.en.txt", "ru": "texts/description.ru.txt"},
            "manual": {"en": "texts/manual.en.txt", "ru": "texts/manual.ru.txt"}},
  "cover": "images/cover.png",
  "screenshots": [{"file": "images/1.png", "caption": {"en": "One", "ru": "Один"}}],
  "privacy": {"email": "privacy@lamps.example", "policy": "https://lamps.example/privacy",
              "date": "2026-03-01"},
  "ads": {"keys": "https://lamps.example/keys.json", "secondary": "7000001",
          "defaults": {"app": "app-1", "banner": "banner-1", "interstitial": "inter-1",
                       "rewarded": "reward-1", "native": "native-1"}}
})";

// A showcase folder that passes every check but the layout's, made in `folder`.
void MakeShowcase(const fs::path& folder, const std::string& uuidPrefix = "0") {
    // `uuidPrefix` is the first hex digit of both pack UUIDs, whose first group lacks one: "0" and
    // "c1a7e3d" make 0c1a7e3d. Two showcases made with the same prefix hold the same packs;
    // another digit gives distinct ones.
    fs::create_directories(folder / "texts");
    fs::create_directories(folder / "images");
    addontest::WriteFile(folder / "showcase.json", kConfig);
    // Each text holds one closed tag and one link. In description.en the tag and text take 21
    // columns and a space one more, so the link starts at column 23, the position expected for the
    // bad link below.
    for (const char* text : {"description.en", "description.ru", "manual.en", "manual.ru"})
        addontest::WriteFile(
            folder / "texts" / (std::string(text) + ".txt"),
            std::string("<b>") + text + "</b> <a href=https://lamps.example/>x</a>");
    WritePng(folder / "images/cover.png", 640, 400);
    WritePng(folder / "images/1.png", 640, 360);
    const std::string bp = uuidPrefix + "c1a7e3d-5b2f-4c8e-9d6a-1f2e3d4c5b6a";
    const std::string rp = uuidPrefix + "d9e8f1a-2b3c-4d5e-8f6a-7b8c9d0e1f2a";
    // WritePng can only write to disk, so the icon takes a detour through a file, which is deleted
    // again once it is in the archive.
    WritePng(folder / "icon.tmp", 512, 512);
    addontest::WriteZip(folder / "lamps.mcaddon",
                        {{"BP/manifest.json", addontest::Manifest("data", bp)},
                         {"BP/pack_icon.png", addontest::ReadFile(folder / "icon.tmp")},
                         {"RP/manifest.json", addontest::Manifest("resources", rp)}});
    fs::remove(folder / "icon.tmp");
}

// The fixture's behaviour pack with another manifest or icon.
void RewritePacks(const fs::path& folder, const std::string& manifest, const std::string& icon) {
    // The archive is replaced as a whole, so the resource pack is repeated with the UUID that the
    // default prefix gives. The behaviour pack's UUID comes from the manifest passed in.
    addontest::WriteZip(
        folder / "lamps.mcaddon",
        {{"BP/manifest.json", manifest},
         {"BP/pack_icon.png", icon},
         {"RP/manifest.json",
          addontest::Manifest("resources", "0d9e8f1a-2b3c-4d5e-8f6a-7b8c9d0e1f2a")}});
}

// Changes the first occurrence only, so `from` must be specific enough. Text that isn't found
// fails the test and leaves the file as it was; otherwise a mistake could go unplanted without
// notice.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = addontest::ReadFile(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    addontest::WriteFile(file, text);
}

// The report without the layout check, which these tests leave out because the fixture isn't made
// to pass it.
std::string Check(const fs::path& folder) {
    publish::CheckOptions options;
    options.folder = folder;
    options.layout = false;
    return publish::CheckShowcase(options).Text();
}

// One way to spoil the clean fixture. `plant` also gets the parent folder, since some mistakes lie
// in a neighbouring showcase. `line` is only the start of the expected line, so the rest of a
// message may vary.
struct Mistake {
    const char* name;
    std::function<void(const fs::path& showcase, const fs::path& parent)> plant;
    const char* line;
    int errors = 1;  // a mistake may break more than one rule
};

// SeveralMistakesAreAllListed picks entries by index, so new ones belong at the end. The list is
// built on the first call and stays put, which keeps pointers to its entries valid.
const std::vector<Mistake>& Mistakes() {
    static const std::vector<Mistake> mistakes = {
        {"a JPEG cover",
         [](auto& s, auto&) { addontest::WriteFile(s / "images/cover.png", "\xFF\xD8\xFF\xE0"); },
         "showcase.json: cover: error: 'cover.png' is a JPEG file: save it as PNG"},
        {"a tiny screenshot", [](auto& s, auto&) { WritePng(s / "images/1.png", 200, 120); },
         "showcase.json: screenshots[0].file: error: '1.png' is 200x120: a screenshot needs at "
         "least 320 pixels each way"},
        {"a tag left open in the Russian manual",
         [](auto& s, auto&) { addontest::WriteFile(s / "texts/manual.ru.txt", "Шаг\n  <b>один"); },
         "texts/manual.ru.txt:2:3: error: <b> is never closed: add </b>"},
        {"a plain http link in a text",
         [](auto& s, auto&) {
             Replace(s / "texts/description.en.txt", "https://lamps", "http://lamps");
         },
         "texts/description.en.txt:1:23: error: the link 'http://lamps.example/' is neither "
         "https:// nor mailto:"},
        {"an archive the game refuses",
         [](auto& s, auto&) {
             // A readable zip with no pack in it, so it is the content that is refused and not the
             // file format.
             addontest::WriteZip(s / "lamps.mcaddon", {{"readme.txt", "x"}});
         },
         "showcase.json: addon.archive: error: 'lamps.mcaddon' would not install: "},
        {"a sample ad key",
         [](auto& s, auto&) {
             // The quotes are part of the search, so the whole value is replaced.
             Replace(s / "showcase.json", "\"banner-1\"", "\"showcase-banner-default\"");
         },
         "showcase.json: ads.defaults.banner: error: 'showcase-banner-default' is a sample key"},
        {"another showcase's app id",
         [](auto&, auto& parent) { MakeShowcase(parent / "other", "1"); },
         "showcase.json: app.id: error: 'org.fixture.lamps' is the id of the showcase 'other' "
         "too"},
        {"another showcase's pack",
         [](auto&, auto& parent) {
             // The default prefix gives both showcases the same two packs. The neighbour's app id
             // is changed as well, or the clash of ids would be reported in addition to the
             // expected errors.
             MakeShowcase(parent / "other");
             Replace(parent / "other/showcase.json", "org.fixture.lamps", "org.fixture.other");
         },
         "showcase.json: addon.archive: error: 'lamps.mcaddon': the pack 'Test' has the UUID "
         "0c1a7e3d-5b2f-4c8e-9d6a-1f2e3d4c5b6a, which the add-on of 'other' has too",
         2},
        {"a pack icon that is not square",
         [](auto& s, auto&) {
             // The extra file stays in the showcase folder and adds nothing to the expected count
             // of one error.
             WritePng(s / "wide.png", 600, 512);
             RewritePacks(s, addontest::Manifest("data"), addontest::ReadFile(s / "wide.png"));
         },
         "showcase.json: app.icon: error: the icon of the pack 'Test' is 600x512, the icon must "
         "be square"},
        {"a dependency the archive doesn't hold",
         [](auto& s, auto&) {
             // The list goes in just before the manifest's last character, which must be the
             // closing brace. Of its two entries only the pack UUID is an error; the one naming a
             // module refers to no pack and is accepted.
             std::string manifest = addontest::Manifest("data");
             manifest.insert(manifest.size() - 1,
                             R"(, "dependencies": [{"uuid": "11111111-2222-4333-8444-555555555555",
                                 "version": [1, 0, 0]}, {"module_name": "@minecraft/server",
                                 "version": "1.8.0"}])");
             WritePng(s / "icon.png", 512, 512);
             RewritePacks(s, manifest, addontest::ReadFile(s / "icon.png"));
         },
         "showcase.json: addon.archive: error: 'lamps.mcaddon': the pack 'Test' needs the pack "
         "11111111-2222-4333-8444-555555555555, which the archive doesn't hold"},
        {"a misspelt field",
         [](auto& s, auto&) { Replace(s / "showcase.json", "\"cover\"", "\"covr\""); },
         "showcase.json: covr: error: unknown field; did you mean 'cover'?", 2},
    };
    return mistakes;
}

// The report's first line has no line break before it, so it is tested on its own. Text in the
// middle of a line doesn't count.
bool HasLineStarting(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

TEST(PublishCheck, TheFixtureShowcasePasses) {
    storage_test::TempDir dir;
    MakeShowcase(dir / "lamps");
    // The other tests build on this: their exact error counts hold only while the fixture itself
    // adds none.
    EXPECT_EQ(Check(dir / "lamps"), "0 errors, 0 warnings\n");
}

TEST(PublishCheck, EachMistakeIsReportedOnALineOfItsOwn) {
    for (const Mistake& m : Mistakes()) {
        SCOPED_TRACE(m.name);
        storage_test::TempDir dir;
        MakeShowcase(dir / "lamps");
        // Planted after the fixture is made, because most mistakes edit or overwrite files that
        // must already exist.
        m.plant(dir / "lamps", dir.Path());
        const std::string text = Check(dir / "lamps");
        EXPECT_TRUE(HasLineStarting(text, m.line)) << text;
        // The comma and the match at a line's start make the count exact: "1 error," matches
        // neither "1 errors," nor "11 errors,".
        const std::string count =
            std::to_string(m.errors) + (m.errors == 1 ? " error," : " errors,");
        EXPECT_TRUE(HasLineStarting(text, count)) << text;
    }
}

// An add-on that doesn't install is said once: no app is made from it to lay out, which would
// only say the same again.
TEST(PublishCheck, AnArchiveThatDoesNotInstallIsReportedOnce) {
    storage_test::TempDir dir;
    MakeShowcase(dir / "lamps");
    addontest::WriteFile(dir / "lamps/lamps.mcaddon", "not a zip at all");
    publish::CheckOptions options;
    options.folder = dir / "lamps";
    // Layout is left on here, unlike in Check, and needs the app's own assets. The macro is joined
    // to the path at compile time, so it must be a string literal.
    options.appAssets = ADDON_SOURCE_DIR "/assets";
    const std::string text = publish::CheckShowcase(options).Text();
    EXPECT_TRUE(HasLineStarting(text,
                                "showcase.json: addon.archive: error: 'lamps.mcaddon' would "
                                "not install: "))
        << text;
    // The layout check is skipped with a warning, so the broken archive stays a single error in
    // the totals.
    EXPECT_TRUE(HasLineStarting(text, "layout: warning: not checked: ")) << text;
    EXPECT_TRUE(HasLineStarting(text, "1 error, 1 warning")) << text;
}

// Every mistake of a folder at once, none hiding another; the config's own mistakes stop the
// rest, which can't be checked without it.
TEST(PublishCheck, SeveralMistakesAreAllListed) {
    storage_test::TempDir dir;
    MakeShowcase(dir / "lamps");
    // The picks touch different things: the cover, the Russian manual, the English description, an
    // ad key and the neighbour's app id. None overwrites another, and each is worth one error,
    // which gives the five expected below.
    const std::vector<const Mistake*> planted = {&Mistakes()[0], &Mistakes()[2], &Mistakes()[3],
                                                 &Mistakes()[5], &Mistakes()[6]};
    for (const Mistake* m : planted)
        m->plant(dir / "lamps", dir.Path());
    const std::string text = Check(dir / "lamps");
    for (const Mistake* m : planted)
        EXPECT_TRUE(HasLineStarting(text, m->line)) << m->name << "\n" << text;
    EXPECT_TRUE(HasLineStarting(text, "5 errors,")) << text;
}

}  // namespace

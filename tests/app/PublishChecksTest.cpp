// The checks `publish check` makes of one file or value each: a text's markup and links, a
// picture's format, size and shape, the add-on through the game's own import, the app's id and
// the ad keys; and the folder snapshot that tells the preview a file changed.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/MarkupCheck.h"
#include "app/PublishChecks.h"
#include "app/PublishPreview.h"
#include "app/PublishReport.h"
#include "backends/desktop/AddonFiles.h"
#include "backends/png/Png.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Feeds small inputs, made in memory or in a temporary folder, to the publish checks and compares
// the wording of what they report. Markup results are flattened by Issues to one "line:column
// severity text" line per issue; the picture, text and archive checks add to a publish::Report,
// which Lines trims of its summary. The snapshot test compares two states of a folder around a
// change. The preview test lets RunPreview start a shell script from FakeApp that logs its process
// id and arguments, and LogLines reads those starts back once the preview has returned.
std::string Issues(std::string_view text) {
    std::string all;
    for (const publish::TextIssue& i : publish::CheckMarkup(text)) {
        all += std::to_string(i.line) + ":" + std::to_string(i.column) +
               (i.error ? " error " : " warning ") + i.what + "\n";
    }
    return all;
}

// The expected text is the start of the report, so the advice after it may be reworded freely. In
// the Cyrillic case the tag follows three letters and a space, so it stands at column 5; counted
// in UTF-8 bytes it would be column 8.
TEST(PublishMarkup, TextsTheLabelsLayOutWholePassAndEachMistakeIsPlaced) {
    struct Case {
        const char* text;
        const char* expected;  // the start of the one line reported; empty: none
    } cases[] = {
        {"<b>Bold</b>, <i>it</i>, <color=#a0b0c0>c</color>, <size=30>s</size>, <quad name=a#b "
         "size=40/>, <link=\"site\">x</link>, <a href=https://example.org/p>y</a>",
         ""},
        {"mail <a href=mailto:me@example.org>me</a>", ""},
        {"a < b and c > d", ""},
        {"<b>never closed", "1:1 error <b> is never closed"},
        {"x</i>", "1:2 error </i> closes nothing"},
        {"<b><i>x</b></i>", "1:8 error </b> comes while <i> of 1:4 is open"},
        {"<color=#12>x</color>", "1:1 error <color> is not a colour"},
        {"<size=0>x</size>", "1:1 error <size> is not a size"},
        {"<a href=http://example.org>x</a>", "1:1 error the link 'http://example.org' is neither"},
        {"<a href=javascript:alert(1)>x</a>", "1:1 error the link 'javascript:alert(1)'"},
        {"<a href=mailto:nobody>x</a>", "1:1 error the link 'mailto:nobody'"},
        // Columns count characters, not bytes, and lines start again after a break.
        {"привет\nмир <blink>", "2:5 warning <blink> is not a tag the labels know"},
        {"bad \xff byte", "1:1 error the text is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string issues = Issues(c.text);
        // An empty prefix would match every report, so a text without mistakes needs the exact
        // comparison.
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(issues, "");
        } else {
            // Searching backwards from position 0 can match at the very start alone, which makes
            // this a prefix test.
            EXPECT_EQ(issues.rfind(c.expected, 0), 0u) << issues;
            // Issues ends every issue with a line break, so one break means one issue. For
            // "<b><i>x</b></i>" this also demands that the wrong </b> at column 8 doesn't bring a
            // second complaint about the tags around it.
            EXPECT_EQ(std::count(issues.begin(), issues.end(), '\n'), 1) << issues;
        }
    }
}

TEST(PublishMarkup, EveryMistakeIsReportedUpToTheLimitsAndNoFurther) {
    EXPECT_EQ(Issues("</b>\n</i>\n<b>"),
              "1:1 error </b> closes nothing: remove it or open <b> before it\n"
              "2:1 error </i> closes nothing: remove it or open <i> before it\n"
              "3:1 error <b> is never closed: add </b>\n");
    publish::MarkupLimits limits;
    limits.maxIssues = 3;
    // A hundred brackets with no tag name between them are plain text, like "a < b", so even this
    // dense input gives no issue.
    EXPECT_EQ(publish::CheckMarkup(std::string(50, '<') + std::string(50, '>'), limits).size(), 0u);
    std::string many;
    for (int i = 0; i < 10; ++i)
        many += "</b>";
    // Ten stray closing tags would be ten issues; the list stops at maxIssues, which is 3.
    EXPECT_EQ(publish::CheckMarkup(many, limits).size(), 3u);
    // The limits add up in one object: maxIssues is still 3 here. The fifth <b> goes over a depth
    // of 4, and that is the single issue: the four tags left open aren't reported as unclosed on
    // top of it.
    limits.maxDepth = 4;
    std::string deep;
    for (int i = 0; i < 5; ++i)
        deep += "<b>";
    auto issues = publish::CheckMarkup(deep, limits);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].what, "more than 4 tags open at once");
    // Nine digits are one byte over the limit. The message names both numbers, so the reader knows
    // how much to cut.
    limits.maxBytes = 8;
    issues = publish::CheckMarkup("123456789", limits);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].what, "the text is 9 bytes, over 8: shorten it");
}

// Writes a plain grey picture, three bytes a pixel and w * 3 bytes a row. The cast comes first so
// that the whole product is computed as size_t. The function has to return void because
// ASSERT_TRUE returns from it on failure; the calling test then goes on.
void WritePng(const fs::path& path, int w, int h) {
    std::vector<std::uint8_t> rgb(static_cast<size_t>(w) * h * 3, 128), out;
    std::string error;
    ASSERT_TRUE(png::EncodeRgb(w, h, rgb.data(), w * 3, out, error)) << error;
    addontest::WriteFile(path, std::string(out.begin(), out.end()));
}

std::string Lines(const publish::Report& report) {
    std::string text = report.Text();
    // The search starts two characters from the end to step over the last line break, and so finds
    // the break before the summary. "a\nsum\n" has 6 characters: from index 4 the break at 1 is
    // found and "a\n" is kept. With a summary alone nothing is found, and npos + 1 wraps to 0,
    // which gives an empty string.
    return text.substr(0, text.rfind('\n', text.size() - 2) + 1);  // without the summary
}

// The limits are tried from both sides. A 512x512 icon passes and 256x256 doesn't; a 600x512 one
// is told to grow to its longer side. A 640x360 screenshot is about 1.78:1 and passes, while
// 1000x400 is 2.5:1 and gets a warning, not an error.
TEST(PublishPictures, EachPictureIsAPngOfItsRolesSizeAndShape) {
    storage_test::TempDir dir;
    using publish::PictureRole;
    struct Case {
        const char* name;
        // Null leaves the file unmade, which is the case of the missing picture. Contents with
        // zero bytes are built with an explicit length, 16 for the WebP header and 10 for the cut
        // PNG, since a plain literal would end at its first zero.
        std::function<void(const fs::path&)> make;
        PictureRole role;
        const char* expected;  // empty: no finding
    } cases[] = {
        {"icon.png", [](auto& p) { WritePng(p, 512, 512); }, PictureRole::Icon, ""},
        {"wide-icon.png", [](auto& p) { WritePng(p, 600, 512); }, PictureRole::Icon,
         "f: error: 'wide-icon.png' is 600x512, the icon must be square: make it 600x600\n"},
        {"small-icon.png", [](auto& p) { WritePng(p, 256, 256); }, PictureRole::Icon,
         "f: error: 'small-icon.png' is 256x256, the icon needs at least 512x512\n"},
        {"shot.png", [](auto& p) { WritePng(p, 640, 360); }, PictureRole::Screenshot, ""},
        {"tiny.png", [](auto& p) { WritePng(p, 300, 200); }, PictureRole::Screenshot,
         "f: error: 'tiny.png' is 300x200: a screenshot needs at least 320 pixels each way\n"},
        {"strip.png", [](auto& p) { WritePng(p, 1000, 400); }, PictureRole::Screenshot,
         "f: warning: 'strip.png' is 1000x400, longer than 2:1, which stores refuse: crop it\n"},
        {"photo.png", [](auto& p) { addontest::WriteFile(p, "\xFF\xD8\xFF\xE0rest"); },
         PictureRole::Cover, "f: error: 'photo.png' is a JPEG file: save it as PNG\n"},
        {"web.png",
         [](auto& p) { addontest::WriteFile(p, std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)); },
         PictureRole::Cover, "f: error: 'web.png' is a WebP file: save it as PNG\n"},
        {"text.png", [](auto& p) { addontest::WriteFile(p, "not a picture"); }, PictureRole::Cover,
         "f: error: 'text.png' is not a picture the app reads: save it as "
         "PNG\n"},
        {"cut.png",
         [](auto& p) { addontest::WriteFile(p, std::string("\x89PNG\r\n\x1a\n\0\0", 10)); },
         PictureRole::Cover, "f: error: 'cut.png' is not a PNG the app reads ("},
        {"missing.png", nullptr, PictureRole::Cover,
         "f: error: 'missing.png' is missing: put the picture there or fix the path\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        if (c.make)
            c.make(path);
        publish::Report report;
        // Every path ends in .png, so a JPEG or WebP finding must come from the file's bytes and
        // not from its name.
        publish::CheckPictureFile(path, "f", c.role, report);
        const std::string lines = Lines(report);
        // Only the beginning is compared: the line for the cut PNG goes on after the bracket with
        // a reason that isn't fixed here.
        EXPECT_EQ(lines.rfind(c.expected, 0), 0u) << lines;
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(lines, "");
        }
    }
}

TEST(PublishTexts, AMistakeIsPlacedInItsFileAndAnEmptyOrMissingTextIsOneError) {
    storage_test::TempDir dir;
    // The text starts with a UTF-8 byte order mark. It must neither be reported nor upset the
    // markup check.
    addontest::WriteFile(dir / "ok.txt", "\xEF\xBB\xBF<b>Hello</b>\n");
    // The tag follows two spaces on the second line, hence the place 2:3 in the report.
    addontest::WriteFile(dir / "bad.txt", "line one\n  <i>two");
    // Spaces, a tab and line breaks alone count as an empty text.
    addontest::WriteFile(dir / "empty.txt", " \n\t\n");
    // One report collects the four files, so the comparison below also fixes the order of the
    // findings and shows that ok.txt added none.
    publish::Report report;
    publish::CheckTextFile(dir / "ok.txt", "texts/ok.txt", "showcase.json: a", report);
    publish::CheckTextFile(dir / "bad.txt", "texts/bad.txt", "showcase.json: b", report);
    publish::CheckTextFile(dir / "empty.txt", "texts/empty.txt", "showcase.json: c", report);
    // For a file that isn't there the finding is filed under the last name given, the entry that
    // refers to the text, because that is where a wrong path is corrected.
    publish::CheckTextFile(dir / "none.txt", "texts/none.txt", "showcase.json: d", report);
    EXPECT_EQ(Lines(report),
              "texts/bad.txt:2:3: error: <i> is never closed: add </i>\n"
              "texts/empty.txt: error: the text is empty: write it\n"
              "showcase.json: d: error: 'texts/none.txt' is missing: write the text or fix the "
              "path\n");
}

TEST(PublishIdentity, TheScenesSampleAdKeysAreRefused) {
    for (const char* key : {"showcase-banner-default", "5108263"})
        EXPECT_TRUE(publish::IsSampleAdKey(key)) << key;
    // The whole key counts: "5108264" differs from a sample key in its last digit, and "default"
    // is just the tail of the other one. Both are accepted.
    for (const char* key : {"ca-app-pub-1111/2222", "5108264", "default"})
        EXPECT_FALSE(publish::IsSampleAdKey(key)) << key;
}

TEST(PublishArchive, TheGamesImportDecidesAndAUuidOfAnotherShowcaseIsAnError) {
    storage_test::TempDir dir;
    addontest::WriteZip(dir / "good.mcaddon", addontest::TwoPacks());
    addontest::WriteZip(dir / "none.mcaddon", {{"readme.txt", "no packs"}});
    addontest::WriteZip(dir / "twice.mcaddon",
                        {{"A/manifest.json", addontest::Manifest("data")},
                         {"B/manifest.json", addontest::Manifest("resources")}});
    {
        // Each block has a report of its own, so its error count starts from zero.
        publish::Report report;
        auto packs = publish::CheckArchiveFile(dir / "good.mcaddon", "f", {}, report);
        EXPECT_EQ(Lines(report), "");
        // The packs are indexed next, so a wrong count has to stop the test here.
        ASSERT_EQ(packs.size(), 2u);
        EXPECT_EQ(packs[0].uuid, addontest::kBpUuid);
        EXPECT_EQ(packs[1].kind, "resource_packs");
    }
    {
        publish::Report report;
        // The map gives a UUID already in use and the label of its owner. The label brings its own
        // quotes, as the message prints it unchanged.
        publish::CheckArchiveFile(dir / "good.mcaddon", "f", {{addontest::kRpUuid, "'other'"}},
                                  report);
        const std::string lines = Lines(report);
        EXPECT_NE(lines.find(std::string("has the UUID ") + addontest::kRpUuid +
                             ", which the add-on of 'other' has too"),
                  std::string::npos)
            << lines;
        // The archive holds two packs but one of their UUIDs is in the map, so there is one error
        // and not two.
        EXPECT_EQ(report.ErrorCount(), 1);
    }
    // An archive without packs, one that the import refuses and a path with no file each give
    // exactly one error, not a chain of follow-up findings.
    for (const char* refused : {"none.mcaddon", "twice.mcaddon", "missing.mcaddon"}) {
        publish::Report report;
        publish::CheckArchiveFile(dir / refused, "f", {}, report);
        EXPECT_EQ(report.ErrorCount(), 1) << refused << ": " << report.Text();
    }
}

TEST(PublishPreview, ASnapshotTellsEveryChangeAndStaysWithinItsLimits) {
    storage_test::TempDir dir;
    fs::create_directories(dir / "images");
    addontest::WriteFile(dir / "showcase.json", "{}");
    addontest::WriteFile(dir / "images/a.png", "a");
    const publish::FolderSnapshot first = publish::SnapshotFolder(dir.Path());
    // The folder "images" is there too, but the snapshot lists files, so the count is 2.
    EXPECT_EQ(first.files.size(), 2u);
    EXPECT_FALSE(first.truncated);
    // Two snapshots of an untouched folder must be equal, or the preview would restart its app
    // without a reason.
    EXPECT_EQ(publish::SnapshotFolder(dir.Path()), first);

    addontest::WriteFile(dir / "images/a.png", "ab");  // same time, maybe; another size
    EXPECT_NE(publish::SnapshotFolder(dir.Path()), first);
    // A new baseline for each step, so that the next comparison can differ through that step's
    // change alone.
    const auto second = publish::SnapshotFolder(dir.Path());
    // The time is moved by hand, two seconds on, while size and contents stay the same. This shows
    // that the time alone counts, without waiting for the clock.
    fs::last_write_time(dir / "showcase.json",
                        fs::last_write_time(dir / "showcase.json") + std::chrono::seconds(2));
    EXPECT_NE(publish::SnapshotFolder(dir.Path()), second);
    const auto third = publish::SnapshotFolder(dir.Path());
    fs::remove(dir / "images/a.png");
    EXPECT_NE(publish::SnapshotFolder(dir.Path()), third);

    // A link is not followed, and a folder past the entry limit is watched in part.
    storage_test::TempDir big;
    for (int i = 0; i < 20; ++i)
        addontest::WriteFile(big / ("f" + std::to_string(i)), "x");
    fs::create_directory_symlink(big.Path(), dir / "link");
    // By now the folder holds showcase.json, an empty "images" and the link. Following the link
    // would add the 20 files behind it and give 21.
    EXPECT_EQ(publish::SnapshotFolder(dir.Path()).files.size(), 1u);
    // Five of the 20 files are listed and the flag says that the list is partial.
    const auto part = publish::SnapshotFolder(big.Path(), {.maxEntries = 5, .maxDepth = 8});
    EXPECT_TRUE(part.truncated);
    EXPECT_EQ(part.files.size(), 5u);
}

}  // namespace

namespace {

// A file that can't be opened gives no lines, so a script that never started shows up as a count
// of 0.
std::vector<std::string> LogLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

publish::PreviewOptions FakeApp(const fs::path& dir, const std::string& body) {
    const fs::path app = dir / "app.sh";
    addontest::WriteFile(
        app, "#!/bin/sh\necho \"$$ $*\" >> " + (dir / "starts").string() + "\n" + body + "\n");
    // The script is started as a program, so it needs the right to execute.
    fs::permissions(app, fs::perms::owner_all);
    fs::create_directories(dir / "show");
    addontest::WriteFile(dir / "show/showcase.json", "{}");
    publish::PreviewOptions options;
    options.folder = dir / "show";
    options.executable = app.string();
    int starts = 0;
    // The lambda is mutable and owns its counter, so successive calls hand out "run1", "run2" and
    // so on. The argument in the log thus tells which start a line belongs to.
    options.prepare = [starts](std::vector<std::string>& args, std::string&) mutable {
        args = {"run" + std::to_string(++starts)};
        return true;
    };
    // Short intervals let a change be noticed and acted on well within the test's running time.
    options.poll = std::chrono::milliseconds(20);
    options.settle = std::chrono::milliseconds(50);
    return options;
}

// The preview's app runs until a file of the folder changes, then a new process takes its place
// (the old one gone first); closing the app's window ends the preview.
TEST(PublishPreview, AChangeStartsAFreshProcessAndAClosedWindowEndsThePreview) {
    storage_test::TempDir dir;
    // With exec, sleep takes over the shell's process and keeps the logged id. Without it sleep
    // would be a child with another id, and the check for survivors would look at the shell only.
    publish::PreviewOptions options = FakeApp(dir.Path(), "exec sleep 30");
    // The edit comes after 500 ms, which leaves about a second to notice it, wait for the folder
    // to settle and start again. The 30 s sleep is longer than the whole run, so no process ends
    // by itself.
    options.runFor = std::chrono::milliseconds(1500);
    // RunPreview blocks until the preview is over, so the edit has to come from another thread.
    std::thread edit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The file grows from 2 to 13 bytes, so the snapshot differs even if the file time didn't
        // move.
        addontest::WriteFile(dir / "show/showcase.json", "{\"format\": 1}");
    });
    EXPECT_EQ(publish::RunPreview(options), 0);
    // Joined before any ASSERT can leave the test: destroying a thread that is still joinable ends
    // the whole program.
    edit.join();
    const auto starts = LogLines(dir / "starts");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NE(starts[0].substr(0, starts[0].find(' ')), starts[1].substr(0, starts[1].find(' ')));
    EXPECT_EQ(starts[0].substr(starts[0].find(' ')), " run1");
    EXPECT_EQ(starts[1].substr(starts[1].find(' ')), " run2");
    for (const std::string& start : starts) {
        // stoi reads the leading digits and stops at the space before "run1".
        const int pid = std::stoi(start);
        // Signal 0 sends nothing and just asks whether the process exists. One that has ended but
        // hasn't been waited for still exists, so the preview must also have collected it.
        EXPECT_NE(kill(pid, 0), 0) << "process " << pid << " outlived the preview";
    }

    storage_test::TempDir closed;
    publish::PreviewOptions closing = FakeApp(closed.Path(), "exit 0");
    // The limit of 20 s is far above the 5 s allowed below, so a quick return must come from the
    // app's own exit and not from the time running out.
    closing.runFor = std::chrono::seconds(20);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(publish::RunPreview(closing), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    // An exit of the app isn't answered with a new start.
    EXPECT_EQ(LogLines(closed / "starts").size(), 1u);
}

}  // namespace

// A script's limits at the edge and one past it, for a text and for a file alike, and the sides
// a script's resize may ask for, each side on its own.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/script/Script.h"
#include "platform/storage/TempDir.h"
#include "platform/ui/UiRuntime.h"
#include "platform/ui/UiTestSupport.h"

namespace {

using engine::kMaxScriptBytes;
using engine::kMaxScriptLineBytes;

// A script of exactly `bytes` bytes: blank lines, then "quit".
std::string ScriptOfSize(std::size_t bytes) {
    // The five bytes taken off are the length of "quit\n", so `bytes` must be at least 5 or the
    // unsigned subtraction wraps. Asking for 8 gives three line breaks and then the command.
    return std::string(bytes - 5, '\n') + "quit\n";
}

// A "wait 1" line of exactly `bytes` bytes, padded with spaces.
std::string LineOfSize(std::size_t bytes) {
    // "wait 1" is six characters, so `bytes` must be at least 6. No line break is included,
    // because the limit counts a line without it: callers add "\n" and a line of exactly the limit
    // still parses.
    return "wait 1" + std::string(bytes - 6, ' ');
}

TEST(ScriptEdge, TextAndFileAreHeldToTheSizeAndLineLimitsAtTheEdge) {
    const struct {
        const char* name;
        std::string text;
        std::string error;  // empty: parses
    } cases[] = {
        {"a script at the size limit", ScriptOfSize(kMaxScriptBytes), ""},
        {"a script one byte past", ScriptOfSize(kMaxScriptBytes + 1),
         "the script is larger than 1024 KiB"},
        {"a first line at the line limit", LineOfSize(kMaxScriptLineBytes) + "\nquit\n", ""},
        {"a first line one byte past", LineOfSize(kMaxScriptLineBytes + 1) + "\nquit\n",
         "script line 1: longer than 4096 bytes"},
        {"a last line at the limit with no line break", "quit\n" + LineOfSize(kMaxScriptLineBytes),
         ""},
        {"a last line one byte past with no line break",
         "quit\n" + LineOfSize(kMaxScriptLineBytes + 1), "script line 2: longer than 4096 bytes"},
    };
    storage_test::TempDir dir;
    const std::string path = (dir / "edge.script").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storage_test::WriteText(path, c.text);
        // Both ways in get the same bytes, one from memory and one from the file just written, so
        // a single expectation holds them to the same limits.
        for (const engine::ScriptParseResult& result :
             {engine::ParseScript(c.text), engine::ParseScriptFile(path)}) {
            if (c.error.empty()) {
                EXPECT_TRUE(result.ok) << result.error;
                EXPECT_FALSE(result.lines.empty());
            } else {
                EXPECT_FALSE(result.ok);
                EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
                EXPECT_TRUE(result.lines.empty());
            }
        }
    }
}

struct ScriptResizeEdge : uitest::UiFixture {};

// Each side from 16 to 8192 pixels, whatever the other side is.
TEST_F(ScriptResizeEdge, EachSideIsHeldToItsRangeOnItsOwn) {
    std::vector<std::pair<int, int>> asked;
    // The handler accepts whatever size it is given, so a refusal in the cases below can't come
    // from it.
    runtime->SetResizeHandler([&asked](int w, int h, std::string&) {
        asked.emplace_back(w, h);
        return true;
    });
    // Mixed pairs such as 16x8192 show that one side's value doesn't narrow the other's range, and
    // 16x8193 fails by its height alone.
    const struct {
        const char* size;
        bool ok;
    } cases[] = {
        {"16x16", true},      {"8192x8192", true},  {"16x8192", true},  {"8192x16", true},
        {"15x16", false},     {"16x15", false},     {"8193x16", false}, {"16x8193", false},
        {"8193x8192", false}, {"8192x8193", false},
    };
    const auto* resize = engine::ScriptCommands::Find("resize");
    ASSERT_NE(resize, nullptr);
    std::vector<std::pair<int, int>> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const engine::ScriptStep step = (*resize)(engine::ScriptLine{1, "resize", c.size});
        EXPECT_EQ(step.kind,
                  c.ok ? engine::ScriptStep::Kind::Continue : engine::ScriptStep::Kind::Fail);
        if (c.ok) {
            int w = 0, h = 0;
            ASSERT_EQ(std::sscanf(c.size, "%dx%d", &w, &h), 2);
            expected.emplace_back(w, h);
        }
    }
    // Sizes are compared in call order, so swapped sides or a repeated call would show as well.
    EXPECT_EQ(asked, expected) << "a size out of range never reaches the window";
}

}  // namespace

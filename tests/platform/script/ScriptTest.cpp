// The script parser's limits and the file reader: what a script file may be before a command of
// it runs.

#include "platform/script/Script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/storage/TempDir.h"

namespace {

TEST(ScriptParse, AByteOrderMarkIsReadPastAndLimitsNameTheLine) {
    // The 6 subtracted is the length of "wait 1", so the padded line is exactly
    // kMaxScriptLineBytes long. One more space, added in the third case, takes it over.
    const std::string longLine = "wait 1" + std::string(engine::kMaxScriptLineBytes - 6, ' ');
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // empty: parses
        std::string firstCommand = "wait";
    };
    const Case cases[] = {
        {"a byte order mark", "\xEF\xBB\xBFwait 0.1\nquit\n", ""},
        {"a line at the limit", "quit\n" + longLine + "\n", "", "quit"},
        {"a line over the limit", "quit\n" + longLine + " \n", "script line 2: longer than 4096"},
        {"a mark anywhere else is no command", "quit\n\xEF\xBB\xBFwait 1\n",
         "script line 2: unknown command"},
        {"a text over the limit", std::string(engine::kMaxScriptBytes - 4, '\n') + "quit\n",
         "script line 1: the script is larger than 1024 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::ScriptParseResult result = engine::ParseScript(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(result.ok) << result.error;
            ASSERT_FALSE(result.lines.empty());
            EXPECT_EQ(result.lines.front().command, c.firstCommand);
        } else {
            EXPECT_FALSE(result.ok);
            // rfind with position 0 can match only at the start, so this is a prefix test and the
            // rest of the message stays free.
            EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << result.error;
            EXPECT_TRUE(result.lines.empty());
        }
    }
}

TEST(ScriptParse, OnlyARegularFileIsReadAsAScript) {
    storage_test::TempDir dir;
    const std::string file = (dir.Path() / "ok.script").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is parsed.
    std::ofstream(file) << "wait 1\n";
    const engine::ScriptParseResult ok = engine::ParseScriptFile(file);
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.lines.size(), 1u);

    const std::string folder = dir.Path().string();
    // The first path exists but is a folder, the second does not exist; both must give the same
    // kind of message.
    for (const std::string& path : {folder, folder + "/missing.script"}) {
        const engine::ScriptParseResult bad = engine::ParseScriptFile(path);
        EXPECT_FALSE(bad.ok) << path;
        EXPECT_EQ(bad.error.rfind("Script '" + path + "' can't be read: ", 0), 0u) << bad.error;
    }
    std::ofstream(file) << "wiat 1\n";
    EXPECT_EQ(engine::ParseScriptFile(file).error,
              file + ": script line 1: unknown command 'wiat'");
}

}  // namespace

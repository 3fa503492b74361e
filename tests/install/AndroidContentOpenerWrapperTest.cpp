/*
 * Checks that OpenContent hands an existing file to the bridge, and that a bad path or a missing
 * bridge ends in a single error line instead.
 */
#include "install/AndroidContentOpenerWrapper.h"

#include <gtest/gtest.h>

#include "InstallTestSupport.h"
#include "backends/desktop/DesktopBackend.h"

namespace {

using installtest::InstallFixture;
namespace fs = std::filesystem;

TEST(AndroidContentOpenerWrapper, NoFileMeansOneErrorLineAndNoCall) {
    InstallFixture app;
    // A folder exists on disk, so this case fails if the check asks only whether the path exists.
    fs::create_directories(app.dataDir / "a-folder");
    const std::string cases[] = {"", (app.dataDir / "missing.mcaddon").string(),
                                 (app.dataDir / "a-folder").string()};
    for (const std::string& path : cases) {
        // Captured anew for each path, so the count of one is per call, not a running total.
        engine::ScopedLogCapture log;
        AndroidContentOpenerWrapper::OpenContent(path);
        ASSERT_EQ(log->Lines().size(), 1u) << path;
        EXPECT_EQ(log->Lines()[0],
                  (engine::LogLine{engine::LogLevel::Error,
                                   "File does not exist at path or permission denied: " + path}));
    }
    EXPECT_TRUE(app.bridge->OpenContentCalls().empty());
}

TEST(AndroidContentOpenerWrapper, OpensTheFileAndKeepsTheLookupsForTheRun) {
    // The second pass builds a new fixture in the same process, so lookups wrongly carried over
    // from the first would show in the count or the calls.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        InstallFixture app;
        auto& backend = app.bridge->Backend();
        const std::string path = app.SourceAddon().string();
        engine::ScopedLogCapture log;
        AndroidContentOpenerWrapper::OpenContent(path);
        // The baseline after one call is 2; a reference leaked per call would make it 3 after the
        // second.
        const size_t held = backend.LiveReferences();
        EXPECT_EQ(held, 2u) << "the class and the activity";
        AndroidContentOpenerWrapper::OpenContent(path);
        EXPECT_EQ(backend.LiveReferences(), held) << "nothing new is looked up or leaked";
        EXPECT_EQ(app.bridge->OpenContentCalls(), (std::vector<std::string>{path, path}));
        // The packs are looked for only once the bridge has finished its work.
        ASSERT_TRUE(app.bridge->WaitUntilIdle());
        EXPECT_TRUE(installtest::HasBundledPacks(app.gameDir));
        for (const auto& line : log->Lines()) {
            EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
        }
    }
}

TEST(AndroidContentOpenerWrapper, WithoutTheOpenerTheFailureIsLogged) {
    InstallFixture app({.bridge = false});
    engine::ScopedLogCapture log;
    // The file itself is present, so the one error comes from the absent backend, not from the
    // path check.
    AndroidContentOpenerWrapper::OpenContent(app.SourceAddon().string());
    ASSERT_EQ(log->Lines().size(), 1u);
    EXPECT_EQ(
        log->Lines()[0],
        (engine::LogLine{engine::LogLevel::Error,
                         "The content opener is not available: no bridge backend is installed"}));
}

}  // namespace

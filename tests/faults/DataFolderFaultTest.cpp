#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FaultTestSupport.h"

namespace {

namespace fs = std::filesystem;
using faulttest::InstallApp;

struct FolderFault {
    const char* name;
    std::function<void(const fs::path& dataDir)> apply;
    bool onlyWithoutRoot = false;  // permissions don't stop root
    bool recreatable = false;      // the app may build the folder again
};

const FolderFault kFaults[] = {
    {"the data folder made read-only",
     [](const fs::path& data) {
         ::chmod((data / "addons").c_str(), 0555);
         ::chmod(data.c_str(), 0555);
     },
     true},
    // procfs lets no one create a file, root included.
    {"the add-on folder pointed at a place where nothing can be created",
     [](const fs::path& data) {
         fs::remove_all(data / "addons");
         fs::create_directory_symlink("/proc", data / "addons");
     }},
    {"the add-on folder replaced by a file",
     [](const fs::path& data) {
         fs::remove_all(data / "addons");
         storage_test::WriteText(data / "addons", "not a folder");
     }},
    {"the data folder replaced by a file",
     [](const fs::path& data) {
         fs::remove_all(data);
         storage_test::WriteText(data, "not a folder");
     }},
    {"the data folder removed", [](const fs::path& data) { fs::remove_all(data); }, false, true},
};

// The fault strikes after the tap, while the probe is on its way; each install attempt must then
// end on the result popup's failure text, and the next tap must still be taken.
TEST(FaultDataFolder, InstallsIntoABrokenDataFolderEndInTheFailurePopup) {
    int attempts = 0, failures = 0, successes = 0, skipped = 0;
    for (const FolderFault& fault : kFaults) {
        if (fault.onlyWithoutRoot && storage_test::RunningAsRoot()) {
            ++skipped;
            continue;
        }
        for (const char* button : {faulttest::kInstallButton, faulttest::kManualButton}) {
            SCOPED_TRACE(std::string(fault.name) + ", " + button);
            InstallApp flow;
            ASSERT_EQ(flow.Start(), "");
            fs::create_directories(flow.app.dataDir / "addons");
            storage_test::WriteText(flow.app.CopiedAddon(), "the previous copy");
            const bool manual = button == faulttest::kManualButton;
            engine::ScopedLogCapture log;

            for (int attempt = 1; attempt <= 2; ++attempt) {
                SCOPED_TRACE("attempt " + std::to_string(attempt));
                ++attempts;
                flow.Tap(button);
                ASSERT_TRUE(flow.core->InstallBlocked) << "the tap is taken";
                if (attempt == 1)
                    fault.apply(flow.app.dataDir);
                ASSERT_TRUE(flow.app.RunUntil([&] { return !flow.core->InstallBlocked; }));
                if (fault.recreatable) {
                    // A folder that can be made again is: the install goes through.
                    if (manual) {
                        ASSERT_TRUE(
                            flow.app.RunUntil([&] { return flow.IsShown("UI/SaveResult"); }));
                        EXPECT_EQ(flow.ResultText(), faulttest::kSaved);
                    } else {
                        EXPECT_EQ(flow.app.bridge->OpenContentCalls().size(),
                                  static_cast<size_t>(attempt));
                    }
                    EXPECT_TRUE(fs::is_regular_file(flow.app.CopiedAddon()));
                    ++successes;
                } else {
                    ASSERT_TRUE(flow.app.RunUntil([&] { return flow.IsShown("UI/SaveResult"); }));
                    EXPECT_EQ(flow.ResultText(), faulttest::kNotSaved);
                    EXPECT_TRUE(flow.app.bridge->ApplyModCalls().empty());
                    EXPECT_TRUE(flow.app.bridge->OpenContentCalls().empty());
                    ++failures;
                }
                EXPECT_FALSE(flow.IsShown("UI/Saving"));
                flow.HideResult();
            }
            if (!fault.recreatable) {
                EXPECT_EQ(faulttest::LinesStartingWith(*log, "Could not ").size(), 2u)
                    << "one error line per attempt";
                if (fault.onlyWithoutRoot) {
                    EXPECT_EQ(storage_test::ReadText(flow.app.CopiedAddon()), "the previous copy");
                }
            }
        }
    }
    std::printf(
        "[ FAULT    ] broken data folder: %d install attempts, %d failure popups, %d installs "
        "into a recreated folder, %d fault kinds skipped as root\n",
        attempts, failures, successes, skipped);
}

}  // namespace

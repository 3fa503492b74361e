/*
 * Breaks the app's data folder in one way per test case while an install is under way, and checks
 * how the app copes. kFaults supplies the ways; the parameterised test runs each against both
 * install buttons, with a new app for each button and two attempts per app. The fault is applied
 * once, between the first tap and the end of that attempt, and stays for the second. A fault that
 * changes process-wide state instead of the folder carries an undo, which must run before other
 * tests do.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FaultTestSupport.h"

namespace {

namespace fs = std::filesystem;
using faulttest::InstallApp;

struct FolderFault {
    const char* id;  // the test's name
    const char* name;
    std::function<void(const fs::path& dataDir)> apply;
    std::function<void()> undo = nullptr;  // for a fault outside the folder
    bool stopsRoot = true;                 // permissions don't stop root
    bool recreatable = false;              // the app may build the folder again
};

// Files may grow to 1 KiB: the copy of the add-on fails halfway, whoever runs the test.
struct rlimit g_savedFileSize {};
// Kept at file scope because apply and undo are separate lambdas that must share the saved state.
void (*g_savedFileSizeSignal)(int) = nullptr;

const FolderFault kFaults[] = {
    {"ReadOnlyFolder", "the data folder made read-only",
     [](const fs::path& data) {
         ::chmod((data / "addons").c_str(), 0555);
         ::chmod(data.c_str(), 0555);
     },
     nullptr, false},
    {"FileSizeCapped", "files capped at 1 KiB, which stops root too",
     [](const fs::path&) {
         ::getrlimit(RLIMIT_FSIZE, &g_savedFileSize);
         // Without this, a write past the limit would raise SIGXFSZ and end the test process; with
         // the signal ignored, the write fails with EFBIG instead.
         g_savedFileSizeSignal = ::signal(SIGXFSZ, SIG_IGN);
         // Lowers just the soft limit: the hard one stays as it was, so undo can raise the soft
         // one again without privileges.
         struct rlimit small = g_savedFileSize;
         small.rlim_cur = 1024;
         ::setrlimit(RLIMIT_FSIZE, &small);
     },
     [] {
         ::setrlimit(RLIMIT_FSIZE, &g_savedFileSize);
         ::signal(SIGXFSZ, g_savedFileSizeSignal);
     }},
    // procfs lets no one create a file, root included.
    {"AddonFolderOnProc", "the add-on folder pointed at a place where nothing can be created",
     [](const fs::path& data) {
         // The symlink can't be created while something exists at that path.
         fs::remove_all(data / "addons");
         fs::create_directory_symlink("/proc", data / "addons");
     }},
    {"AddonFolderIsAFile", "the add-on folder replaced by a file",
     [](const fs::path& data) {
         fs::remove_all(data / "addons");
         storage_test::WriteText(data / "addons", "not a folder");
     }},
    {"DataFolderIsAFile", "the data folder replaced by a file",
     [](const fs::path& data) {
         fs::remove_all(data);
         storage_test::WriteText(data, "not a folder");
     }},
    {"DataFolderRemoved", "the data folder removed",
     [](const fs::path& data) { fs::remove_all(data); }, nullptr, true, true},
};

// GoogleTest finds this by argument-dependent lookup and prints the description instead of the
// struct's raw bytes.
void PrintTo(const FolderFault& fault, std::ostream* out) {
    *out << fault.name;
}

class FaultDataFolder : public ::testing::TestWithParam<FolderFault> {};

// The fault strikes after the tap, while the probe is on its way; each install attempt must then
// end on the result popup's failure text, and the next tap must still be taken.
TEST_P(FaultDataFolder, InstallsIntoABrokenDataFolderEndInTheFailurePopup) {
    const FolderFault& fault = GetParam();
    if (!fault.stopsRoot && storage_test::RunningAsRoot())
        GTEST_SKIP() << fault.name << " doesn't stop root; FileSizeCapped covers it for root";
    int attempts = 0, failures = 0, successes = 0;
    for (const char* button : {faulttest::kInstallButton, faulttest::kManualButton}) {
        SCOPED_TRACE(std::string(fault.name) + ", " + button);
        InstallApp flow;
        ASSERT_EQ(flow.Start(), "");
        fs::create_directories(flow.app.dataDir / "addons");
        storage_test::WriteText(flow.app.CopiedAddon(), "the previous copy");
        // Compares pointers, not text, which works because button is taken from these same
        // constants.
        const bool manual = button == faulttest::kManualButton;
        engine::ScopedLogCapture log;
        // Lifts the fault even when an ASSERT returns early. Declared after flow, it is destroyed
        // first, so the app is torn down with the old limits back.
        struct Undo {
            const FolderFault& fault;
            bool applied = false;
            ~Undo() {
                if (applied && fault.undo)
                    fault.undo();
            }
        } undo{fault};

        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            ++attempts;
            flow.Tap(button);
            ASSERT_TRUE(flow.core->InstallBlocked) << "the tap is taken";
            if (attempt == 1) {
                fault.apply(flow.app.dataDir);
                undo.applied = true;
            }
            ASSERT_TRUE(flow.app.RunUntil([&] { return !flow.core->InstallBlocked; }));
            if (fault.recreatable) {
                // A folder that can be made again is: the install goes through.
                if (manual) {
                    ASSERT_TRUE(flow.app.RunUntil([&] { return flow.IsShown("UI/SaveResult"); }));
                    EXPECT_EQ(flow.ResultText(), faulttest::kSaved);
                } else {
                    // The calls add up over the app's life: one after the first attempt, two after
                    // the second.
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
            // True for ReadOnlyFolder and FileSizeCapped, which leave the add-on folder in place,
            // so a failed install must not have touched the old copy. The other failing faults
            // delete that copy themselves.
            if (fault.undo || !fault.stopsRoot) {
                EXPECT_EQ(storage_test::ReadText(flow.app.CopiedAddon()), "the previous copy");
            }
        }
    }
    std::printf(
        "[ FAULT    ] %s: %d install attempts, %d failure popups, %d installs into a recreated "
        "folder\n",
        fault.name, attempts, failures, successes);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultDataFolder, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FolderFault>& info) {
                             // GoogleTest needs unique names of letters, digits and underscores
                             // here, which is why id is separate from name.
                             return std::string(info.param.id);
                         });

}  // namespace

// The program as a user runs it: what a bad argument, file or scene makes of a run, read from its
// exit status and its output.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process and judges it by its exit status and what it printed.
// A Case holds arguments, an optional script and the expected result; AppRun::Start puts the
// common options before its arguments and calls RunApp, which sends both output streams to a file,
// waits with a deadline and returns an Outcome for Check to compare. The fixture's temporary
// folder holds script, output and app data, so the cases of one test run one after another on the
// same data folder.
struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Runs the app with `args`; `fileSizeLimit` caps the size of every file it writes, as a full disk
// would.
Outcome RunApp(const std::vector<std::string>& args, const fs::path& outputFile,
               std::optional<rlim_t> fileSizeLimit = std::nullopt,
               std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::vector<std::string> argv{ADDON_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    // execv wants an array of char pointers that ends with null. They point into the strings of
    // argv, so argv must not change after this.
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    // The descriptor itself closes when the app starts, but the copies made by dup2 as 1 and 2
    // don't inherit that flag and stay open.
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The default Outcome has status -1, which no exit status equals, so the case fails.
    if (out < 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        // Set after the fork, so the limit binds the child and not the test program. An ignored
        // signal stays ignored through execv, and the app gets a failed write with "File too
        // large".
        if (fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
            // The soft and the hard limit are the same. The limit also holds for the file that
            // collects the output, so the expected message has to fit in it.
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    ::close(out);
    Outcome run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // WNOHANG makes waitpid return 0 while the child still runs, which leaves room to check the
    // deadline between short sleeps.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // After the kill the child is waited for once more, so that it doesn't linger and its
        // status is filled in.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            run.output = "(killed after " + std::to_string(limit.count()) + " s)\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A death by signal is given as 128 plus its number, as shells do: a run killed at the
    // deadline gives 128 + 9 = 137. A program that couldn't be started gives 127.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(outputFile);
    // Appended, so that the note about a killed run stays in front of what the app had printed.
    run.output += std::string(std::istreambuf_iterator<char>(in), {});
    return run;
}

struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string script;  // written to a file and run, when not empty
    int status;
    std::string says;
    // Empty means no such check; an empty text would be found in every output.
    std::string neverSays = {};
};

class AppRun : public ::testing::Test {
protected:
    Outcome Start(const Case& c, std::optional<rlim_t> fileSizeLimit = std::nullopt,
                  std::chrono::seconds limit = std::chrono::seconds(60)) {
        // Every run has no window, a step of 0.02 s and a probe address on this machine, so it
        // depends neither on a display nor on an outside network.
        std::vector<std::string> args{"--headless", "--fixed-step",
                                      "0.02",       "--no-minecraft",
                                      "--data-dir", (dir.Path() / "data").string(),
                                      "--set",      "InternetHelper.probeHost=127.0.0.1:1"};
        // The case's own arguments come last. Those that repeat an option, such as --fixed-step or
        // a --set of probeHost, count on the later value being used.
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (!c.script.empty()) {
            const fs::path script = dir.Path() / "run.script";
            // The stream is a temporary that closes at the end of this statement, so the script is
            // complete on disk before the app reads it. Binary mode keeps its bytes as they stand,
            // the byte order mark included.
            std::ofstream(script, std::ios::binary) << c.script;
            args.insert(args.end(), {"--script", script.string()});
        }
        return RunApp(args, dir.Path() / "output.txt", fileSizeLimit, limit);
    }
    // Uses EXPECT so that one wrong case prints its output and the rest of the table still runs.
    void Check(const Case& c, const Outcome& run) {
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.what << "\n" << run.output;
        if (!c.neverSays.empty()) {
            EXPECT_EQ(run.output.find(c.neverSays), std::string::npos) << c.what << "\n"
                                                                       << run.output;
        }
    }
    storage_test::TempDir dir;
};

// Status 2 stands for an argument or file that can't be used, 1 for a script that failed or didn't
// finish, and 0 for a normal end. The message is compared too, since many of the cases share a
// status.
TEST_F(AppRun, ArgumentsThatReachNothingOrCantBeMetEndTheRunWithAMessage) {
    const std::string folder = dir.Path().string();
    // With a step of 1e-9, waiting 0.1 s would take 100 million frames; with the smallest allowed
    // step, 0.001, it takes 100. Five frames of 0.02 s make 0.1 s, so "wait 1" is cut off before
    // the expect-log after it could fail. The byte order mark is a literal of its own because
    // "\xBF" followed directly by "expect" would take the "e" as another hex digit.
    const Case cases[] = {
        {"a step too small to end a wait",
         {"--fixed-step", "1e-9"},
         "wait 0.1\n",
         2,
         "--fixed-step needs seconds between 0.001 and 1"},
        {"a step just under the limit",
         {"--fixed-step", "0.0009"},
         "",
         2,
         "--fixed-step needs seconds between 0.001 and 1"},
        {"the smallest step",
         {"--fixed-step", "0.001"},
         "wait 0.1\nexpect-log PLUGIN INIT\n",
         0,
         "PLUGIN INIT"},
        {"--set on an object the scene lacks",
         {"--set", "Typo:Core.modName=x"},
         "",
         2,
         "--set Typo:Core.modName: the scene has no object 'Typo' with a Core component"},
        {"--set on a type the scene lacks",
         {"--set", "LinkChecker.targetUrl=x"},
         "",
         2,
         "--set LinkChecker.targetUrl: the scene has no LinkChecker component"},
        {"--set on an object that creates itself later",
         {"--set", "InternetHelper:InternetHelper.probeHost=127.0.0.1:2"},
         "wait 0.5\n",
         0,
         "127.0.0.1 port 2"},
        {"--set on a scene object",
         {"--set", "Managers:Core.modName=other.mcaddon"},
         "",
         0,
         "PLUGIN INIT"},
        {"an --ads error says its option once",
         {"--ads", "primary=bogus"},
         "",
         2,
         "--ads: primary must be fill or nofill, not 'bogus'",
         "--ads: --ads:"},
        {"a script that is a folder",
         {"--script", folder},
         "",
         2,
         "Script '" + folder + "' can't be read: not a regular file"},
        {"a script cut short by the frame limit",
         {"--frames", "5"},
         "wait 1\nexpect-log no such line\n",
         1,
         "The script had not finished when the frame limit was reached"},
        {"a byte order mark before the first command",
         {},
         "\xEF\xBB\xBF"
         "expect-log no such line\n",
         1,
         "script line 1: expect-log: no line 'no such line' has been logged"},
        {"a log file that is a device",
         {"--log-file", "/dev/full"},
         "",
         2,
         "Log file '/dev/full' can't be opened for writing: not a regular file"},
        // A file the script can't write is bad data, as the same file given as an option is.
        {"a script screenshot that is a device",
         {},
         "screenshot /dev/full\n",
         2,
         "script line 1: screenshot: '/dev/full' can't be written: not a regular file"},
        {"a script screenshot into a missing folder",
         {},
         "screenshot " + folder + "/missing/shot.png\n",
         2,
         "screenshot: '" + folder + "/missing/shot.png' can't be written"},
        {"a final screenshot that is a device",
         {"--screenshot", "/dev/full"},
         "",
         2,
         "Screenshot failed: screenshot: '/dev/full' can't be written: not a regular file"},
    };
    for (const Case& c : cases)
        Check(c, Start(c));
}

TEST_F(AppRun, AScreenshotCutOffByAFullDiskFailsAndLeavesNoFile) {
    const fs::path shot = dir.Path() / "shot.png";
    const fs::path final = dir.Path() / "final.png";
    // Two pictures are asked for, one by the script and one by the option, so neither way of
    // writing may leave a partial file.
    const Case c{"a disk that takes 2 KB",
                 {"--screenshot", final.string()},
                 "screenshot " + shot.string() + "\n",
                 2,
                 "can't be written: File too large"};
    // The limit holds for each file separately: the printed message is far shorter than 2048 bytes
    // and still gets through.
    Check(c, Start(c, 2048));
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_FALSE(fs::exists(final));
}

// A log that loses lines fails the run, as one that can't be opened does. The first ad step
// logs each check, so the log file, which holds what the console shows and more, passes the
// limit well before the console output does.
TEST_F(AppRun, ALogFileCutOffByAFullDiskFailsTheRun) {
    const fs::path log = dir.Path() / "log.jsonl";
    // The path in the message shows that it was the log that failed and not another file under the
    // same limit.
    const Case c{"a disk that takes 7000 bytes",
                 {"--log-file", log.string(), "--ads", "primary=nofill,secondary=nofill"},
                 "tap @PrivacyPolicyScreen.okBtn\nwait 12\n",
                 2,
                 "Log file '" + log.string() + "' can't be written: File too large"};
    Check(c, Start(c, 7000));
}

// Opening a FIFO for writing waits for a reader, for good; one with a reader, or a device, takes
// the bytes as if written. Every output of a run is refused at once instead, and the run ends.
TEST_F(AppRun, AnOutputThatIsNotARegularFileIsRefusedAtOnce) {
    storage_test::Fifo lonely(dir.Path() / "lonely", std::chrono::minutes(5));
    storage_test::Fifo read(dir.Path() / "read", std::chrono::minutes(5));
    ASSERT_TRUE(lonely.Made() && read.Made());
    // With O_NONBLOCK the open returns at once although nobody writes yet. The descriptor stays
    // open through all the runs, so this FIFO has a reader each time.
    const int reader = ::open(read.Path().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_directory(dir.Path() / "folder");
    const std::pair<const char*, std::string> targets[] = {
        {"a FIFO without a reader", lonely.Path().string()},
        {"a FIFO with a reader", read.Path().string()},
        {"a device", "/dev/null"},
        {"a folder", (dir.Path() / "folder").string()},
    };
    // Four targets by three ways to name an output make twelve runs, all of which must give status
    // 2.
    for (const auto& [what, path] : targets) {
        const std::string name = std::string(what) + ", ";
        const Case cases[] = {
            {"--log-file",
             {"--log-file", path},
             "",
             2,
             "Log file '" + path + "' can't be opened for writing: not a regular file"},
            {"--screenshot",
             {"--screenshot", path},
             "",
             2,
             "Screenshot failed: screenshot: '" + path + "' can't be written: not a regular file"},
            {"a script's screenshot",
             {},
             "screenshot " + path + "\n",
             2,
             "script line 1: screenshot: '" + path + "' can't be written: not a regular file"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(name + c.what);
            // The time is taken around the whole run. One that hung on a FIFO would be killed
            // after 20 s and fail both on its status of 137 and on the 10 s bound; the kill keeps
            // the test itself from hanging.
            const auto start = std::chrono::steady_clock::now();
            Check(c, Start(c, std::nullopt, std::chrono::seconds(20)));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        }
    }
    char byte = 0;
    // A read gives 0 when there is no writer and -1 when there is nothing to read yet; 1 would
    // mean that the app had written into the FIFO.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the FIFO's reader got nothing";
    ::close(reader);
}

TEST_F(AppRun, HelpSaysLangWinsOverTheSavedChoice) {
    // Calls RunApp directly, without the options that Start adds, so that --help stands alone.
    const Outcome run = RunApp({"--help"}, dir.Path() / "output.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("--lang NAME       start in this language, over the saved choice"),
              std::string::npos)
        << run.output;
}

// A table of more languages: the app's two and the added ones make at most eight.
TEST_F(AppRun, LocalizationTablesOverTheLanguageBoundEndTheStartNamingTheTable) {
    const fs::path assets = dir.Path() / "assets";
    // The app gets a copy, as the test adds a table and must leave the bundled assets alone.
    fs::copy(fs::path(ADDON_BUNDLED_ASSETS), assets, fs::copy_options::recursive);
    // With the app's two languages, 6 more make 8, the most allowed, and 7 more make 9, the first
    // count refused.
    for (int added : {6, 7}) {
        // Builds a header such as "key,Language0,Language1" and one row with a value for each
        // language, so the table is well formed and its width is all that can be wrong with it.
        std::string header = "key", row = "extra";
        for (int l = 0; l < added; ++l) {
            header += ",Language" + std::to_string(l);
            row += ",x";
        }
        const fs::path table = assets / "localization" / "wide.csv";
        // The second round replaces the table of the first, so the counts don't add up over the
        // rounds.
        std::ofstream(table, std::ios::binary | std::ios::trunc) << header << "\n" << row << "\n";
        // The refusal names row 1, the header, because that is where the languages are listed.
        const Case c{added == 6 ? "eight languages in all" : "nine languages in all",
                     {"--assets", assets.string()},
                     "",
                     added == 6 ? 0 : 2,
                     added == 6 ? "PLUGIN INIT"
                                : table.string() +
                                      ", row 1: its languages make 9 in all the tables, more "
                                      "than the 8 the app holds"};
        Check(c, Start(c));
    }
}

// The scene file as the app loads it: a copy of the assets with the managers' object changed.
TEST_F(AppRun, ASceneWithoutOneOfCoresManagersFailsToLoadNamingIt) {
    const fs::path assets = dir.Path() / "assets";
    fs::copy(fs::path(ADDON_BUNDLED_ASSETS), assets, fs::copy_options::recursive);
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(assets / "scene.json"));
    // Taken by reference, here and for the components, so that the removal changes the scene that
    // is written back.
    for (auto& object : scene["objects"]) {
        if (object["name"] == "Managers") {
            auto& components = object["components"];
            // remove_if moves the components that stay to the front and erase cuts off the rest.
            // Core stays on the object, now without the manager it needs.
            components.erase(std::remove_if(components.begin(), components.end(),
                                            [](const nlohmann::json& c) {
                                                return c["type"] == "SoundsManager";
                                            }),
                             components.end());
        }
    }
    // Replaces the scene in the copied assets. The temporary stream closes with this statement,
    // before the app loads the file.
    std::ofstream(assets / "scene.json", std::ios::binary | std::ios::trunc) << scene.dump();
    // The message must name the object, the component that has the need and the type it lacks, so
    // that the scene's author can find the place.
    const Case c{"no SoundsManager",
                 {"--assets", assets.string()},
                 "",
                 2,
                 "object 'Managers', component 'Core': needs a 'SoundsManager' component on the "
                 "same object"};
    Check(c, Start(c));
}

}  // namespace

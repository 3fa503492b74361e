/*
 * Drives MinecraftPlugin through its installs, package queries and downloads, and AtomicEvent
 * under several threads. An install reads the bundled add-on through the web transport into the
 * add-ons folder under the data folder, then hands the copy's path to the desktop bridge. An apply
 * is answered from the bridge's side through the main thread's queue, so tests let the bridge
 * finish and then run frames before they expect a callback. The fixture has to exist before the
 * first Instance call, since the plugin's object lives in its scene. Web transport and limits are
 * shared settings, which the tests that change them must not leave behind.
 */
#include "install/MinecraftPlugin.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "InstallTestSupport.h"
#include "backends/desktop/DesktopBackend.h"
#include "platform/engine/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/web/LoopbackServer.h"

namespace {

using installtest::InstallFixture;
using installtest::kAddonName;
namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    return storage_test::ReadText(path);
}

// What SetCallbacks was given, as Core gives its save handlers.
struct Outcomes {
    // The registered callbacks hold a pointer to this object, so it must stay at its address for
    // as long as the plugin may still answer.
    int successes = 0;
    std::vector<std::string> errors;
    // Set by the latest callback. Until one runs it is the empty id, which equals no running
    // thread, so a comparison with the test's thread also fails when no answer came.
    std::thread::id thread;
    void Register(MinecraftPlugin& plugin) {
        plugin.SetCallbacks(
            [this] {
                ++successes;
                thread = std::this_thread::get_id();
            },
            [this](const std::string& error) {
                errors.push_back(error);
                thread = std::this_thread::get_id();
            });
    }
    int Count() const { return successes + static_cast<int>(errors.size()); }
};

// Matches the level exactly but the text by its beginning, for messages that end in a path
// differing from run to run.
size_t CountOf(const engine::CaptureLogSink& log, engine::LogLevel level, std::string_view start) {
    size_t count = 0;
    for (const auto& line : log.Lines()) {
        if (line.level == level && std::string_view(line.text).starts_with(start))
            ++count;
    }
    return count;
}

TEST(MinecraftPlugin, InstanceCreatesOneInstallerAndNoneAfterItWasDestroyed) {
    InstallFixture app;
    // The capture has to start before the first Instance call, which writes the init line; the
    // count is read after the second call, so another initialisation would show up as 2.
    engine::ScopedLogCapture log;
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(MinecraftPlugin::Instance(), plugin);
    engine::GameObject* object = app.Scene().Find("AddonInstaller");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetComponent<MinecraftPlugin>(), plugin);
    EXPECT_EQ(log->Count("PLUGIN INIT"), 1u);
    EXPECT_EQ(plugin->OnDownloadProgress.Count(), 1u) << "starts with its no-op subscriber";
    EXPECT_EQ(plugin->OnDownloadCompleted.Count(), 1u);

    app.Scene().Destroy(*object);
    app.engine.RunFrame();
    // Callers must be ready for null: once the object is destroyed, asking again does not bring it
    // back.
    EXPECT_EQ(MinecraftPlugin::Instance(), nullptr);
    EXPECT_EQ(app.Scene().Find("AddonInstaller"), nullptr) << "no new installer at shutdown";
}

TEST(MinecraftPlugin, WithoutThePlatformPluginCallsFailVisiblyAndTheInstallEnds) {
    InstallFixture app({.bridge = false});
    engine::ScopedLogCapture log;
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    EXPECT_TRUE(
        log->Contains("The platform plugin is not available: no bridge backend is installed"));
    EXPECT_FALSE(log->Contains("PLUGIN INIT"));
    EXPECT_FALSE(plugin->CheckMcpeInstalled());

    Outcomes outcomes;
    outcomes.Register(*plugin);
    // The copy needs no platform plugin, so the file is in place even though the apply step can't
    // be asked for. The error reaches the action inside this call; no frame is run before it is
    // checked.
    plugin->AddModFromAppManually(kAddonName, "Save");
    EXPECT_TRUE(fs::exists(app.CopiedAddon()));
    ASSERT_EQ(outcomes.errors.size(), 1u) << "a plugin that was never asked never answers";
    EXPECT_EQ(outcomes.errors[0], "ApplyMod: the platform plugin is not available");
    EXPECT_EQ(CountOf(*log, engine::LogLevel::Error, "ApplyMod: "), 1u);
}

TEST(MinecraftPlugin, SetCallbacksLogsTheProxyAndTheActionsItGot) {
    InstallFixture app;
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    struct Case {
        bool success;
        bool error;
        const char* line;
    };
    // Each action adds a space and then its type name, or nothing when it is null. With both null
    // the line therefore ends in two spaces, which are part of the expected text.
    const Case cases[] = {
        {true, true, "Set callbacks: McPluginCallback Action Action<string>"},
        {true, false, "Set callbacks: McPluginCallback Action "},
        {false, false, "Set callbacks: McPluginCallback  "},
    };
    for (const Case& c : cases) {
        engine::ScopedLogCapture log;
        plugin->SetCallbacks(
            c.success ? std::function<void()>([] {}) : nullptr,
            c.error ? std::function<void(const std::string&)>([](auto&) {}) : nullptr);
        // Exactly one line, so an error about the proxy beside the expected text would fail here.
        ASSERT_EQ(log->Lines().size(), 1u) << "the plugin accepted the proxy";
        EXPECT_EQ(log->Lines()[0].text, c.line);
    }
    // A proxy without actions still answers: it only logs.
    engine::ScopedLogCapture log;
    // The loop's last case left both actions null, and that is the state this install runs in.
    plugin->AddModFromAppManually(kAddonName, "Save");
    ASSERT_TRUE(app.bridge->WaitUntilIdle());
    ASSERT_TRUE(app.RunUntil([&] { return log->Contains("MinecraftCallback onSuccess"); }));
}

// A copy killed mid-write leaves its temporary file beside the add-on; the next run removes it.
TEST(MinecraftPlugin, CreationSweepsTheTemporaryCopiesAKillLeft) {
    InstallFixture app;
    fs::create_directories(app.dataDir / "addons");
    storage_test::WriteText(app.CopiedAddon(), "the last copy");
    const fs::path leftover = app.CopiedAddon().string() + ".tmp-89abcdef01234567";
    storage_test::WriteText(leftover, "half a copy");
    // A file that doesn't follow the temporary name pattern shows that the sweep goes by name and
    // does not empty the folder.
    storage_test::WriteText(app.dataDir / "addons" / "notes.txt", "not ours");
    // The sweep is part of creation, so the files above have to be laid out before this first
    // call.
    ASSERT_NE(MinecraftPlugin::Instance(), nullptr);
    EXPECT_EQ(storage_test::EntryNames(app.dataDir / "addons"),
              (std::vector<std::string>{kAddonName, "notes.txt"}));
}

TEST(MinecraftPlugin, ManualInstallCopiesAppliesAndAnswersOnTheMainThread) {
    InstallFixture app;
    engine::ScopedLogCapture log;
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    Outcomes outcomes;
    outcomes.Register(*plugin);
    ASSERT_FALSE(fs::exists(app.dataDir / "addons")) << "a first install on the device";

    plugin->AddModFromAppManually(kAddonName, "Burrow Save");
    // No frame has run yet: the copy is complete when the call returns, and the add-ons folder,
    // absent until now, was made on the way.
    EXPECT_EQ(Read(app.CopiedAddon()), Read(installtest::kBundledAddon));
    EXPECT_TRUE(log->Contains("->>>> CAMN"));
    EXPECT_EQ(app.bridge->ApplyModCalls(),
              (std::vector<desktop::ApplyModCall>{{app.AddonsPath() + kAddonName, "Burrow Save",
                                                   "com.addonshowcase.app.provider"}}));

    // The bridge works on its own thread. Waiting for it first means the zero count below shows an
    // answer that is queued, not one that is merely late.
    ASSERT_TRUE(app.bridge->WaitUntilIdle());
    EXPECT_EQ(outcomes.Count(), 0) << "the answer waits for the main thread's queue";
    // One frame is enough, because the answer is already in the queue that the frame drains.
    app.engine.RunFrame();
    EXPECT_EQ(outcomes.successes, 1);
    EXPECT_EQ(outcomes.thread, std::this_thread::get_id());
    EXPECT_TRUE(log->Contains("MinecraftCallback onSuccess"));
    EXPECT_TRUE(installtest::HasBundledPacks(app.gameDir));
}

TEST(MinecraftPlugin, ManualInstallWithoutTheGameEndsWithThePluginsError) {
    InstallFixture app({.gameInstalled = false});
    engine::ScopedLogCapture log;
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    EXPECT_FALSE(plugin->CheckMcpeInstalled());
    Outcomes outcomes;
    outcomes.Register(*plugin);
    plugin->AddModFromAppManually(kAddonName, "Save");
    ASSERT_TRUE(app.RunUntil([&] { return outcomes.Count() > 0; }));
    // Comparing the whole list also rules out a second error for the same install.
    EXPECT_EQ(outcomes.errors, std::vector<std::string>{"Minecraft is not installed"});
    EXPECT_EQ(outcomes.thread, std::this_thread::get_id());
    EXPECT_TRUE(log->Contains("MinecraftCallback onError: Minecraft is not installed"));
}

TEST(MinecraftPlugin, InstallByOpeningReplacesTheCopyAndHandsItToTheOpener) {
    InstallFixture app;
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    fs::create_directories(app.dataDir / "addons");
    // Content unlike the bundled add-on's, so the comparison below can't pass unless the file was
    // really replaced.
    storage_test::WriteText(app.CopiedAddon(), "an older add-on");

    plugin->AddModFromApp(kAddonName);
    EXPECT_EQ(Read(app.CopiedAddon()), Read(installtest::kBundledAddon));
    EXPECT_EQ(storage_test::EntryNames(app.dataDir / "addons"),
              std::vector<std::string>{kAddonName});
    EXPECT_EQ(app.bridge->OpenContentCalls(), std::vector<std::string>{app.CopiedAddon().string()});
    EXPECT_TRUE(app.bridge->ApplyModCalls().empty());
    // The open path has no callback to wait for; its result can be seen only in the game folder,
    // once the bridge has finished.
    ASSERT_TRUE(app.bridge->WaitUntilIdle());
    EXPECT_TRUE(installtest::HasBundledPacks(app.gameDir));
}

// A read that fails must not reach the plugin or the opener, must leave what was there, and must
// end the install as a failure.
TEST(MinecraftPlugin, AFailedReadWritesNothingAndEndsAsAFailure) {
    // The values index kAssetNames below, so both lists must keep the same order. Four kinds of
    // failure on two paths make eight passes, each with a fixture of its own.
    enum class Asset { Missing, Unreachable, Fifo, OverTheCap };
    const char* const kAssetNames[] = {", missing asset", ", no transport", ", a FIFO",
                                       ", over the size cap"};
    for (Asset asset : {Asset::Missing, Asset::Unreachable, Asset::Fifo, Asset::OverTheCap}) {
        for (bool manual : {true, false}) {
            SCOPED_TRACE(std::string(manual ? "manual" : "open") +
                         kAssetNames[static_cast<int>(asset)]);
            InstallFixture app;
            engine::ScopedLogCapture log;
            MinecraftPlugin* plugin = MinecraftPlugin::Instance();
            Outcomes outcomes;
            outcomes.Register(*plugin);
            fs::create_directories(app.dataDir / "addons");
            storage_test::WriteText(app.CopiedAddon(), "the previous copy");
            if (asset == Asset::Missing)
                fs::remove(app.SourceAddon());
            // Not put back here: the next pass's fixture installs a transport again.
            if (asset == Asset::Unreachable)
                web::SetTransport(nullptr);
            // Kept outside the if so the pipe lasts until the end of the pass. An ordinary open of
            // a FIFO for reading waits for a writer, so a read that didn't refuse it could hang
            // the main thread.
            std::optional<storage_test::Fifo> fifo;
            if (asset == Asset::Fifo) {
                fs::remove(app.SourceAddon());
                fifo.emplace(app.SourceAddon());
            }
            const web::WebLimits savedLimits = web::GetLimits();
            if (asset == Asset::OverTheCap) {
                web::WebLimits capped = savedLimits;
                // One byte below the file's size, the narrowest way to exceed the cap: an add-on
                // of 5000 bytes would get a limit of 4999.
                capped.maxBodyBytes = fs::file_size(app.SourceAddon()) - 1;
                web::SetLimits(capped);
            }

            if (manual) {
                plugin->AddModFromAppManually(kAddonName, "Save");
            } else {
                plugin->AddModFromApp(kAddonName);
            }
            // The read has ended by now, so the limits can go back at once. It must happen before
            // the checks, because a failed ASSERT leaves the test and would carry the cap into the
            // ones that follow.
            web::SetLimits(savedLimits);
            // The old copy survives with its content intact, so a failed install doesn't cost the
            // user the add-on that was there before.
            EXPECT_EQ(Read(app.CopiedAddon()), "the previous copy");
            EXPECT_EQ(storage_test::EntryNames(app.dataDir / "addons"),
                      std::vector<std::string>{kAddonName});
            EXPECT_EQ(CountOf(*log, engine::LogLevel::Error, "Could not read the add-on file://"),
                      1u);
            EXPECT_TRUE(app.bridge->ApplyModCalls().empty());
            EXPECT_TRUE(app.bridge->OpenContentCalls().empty());
            if (manual) {
                // No frame has run since the call, so this failure does not go through the main
                // thread's queue as the bridge's answers do.
                ASSERT_EQ(outcomes.errors.size(), 1u) << "handed to the error action at once";
                EXPECT_TRUE(outcomes.errors[0].starts_with("Could not read the add-on"));
            } else {
                EXPECT_EQ(outcomes.Count(), 0) << "the open path has no save handlers";
            }
        }
    }
}

// Hands each transfer to the real transport, noting whether its body was to stream to a sink.
class SinkSpy : public web::WebTransport {
public:
    explicit SinkSpy(std::shared_ptr<web::WebTransport> inner) : m_inner(std::move(inner)) {}
    void Start(std::shared_ptr<web::Transfer> transfer) override {
        // Looked at before the transfer is moved on to the inner transport; after the move the
        // pointer here is empty.
        streamed.push_back(transfer->Sink() != nullptr);
        m_inner->Start(std::move(transfer));
    }
    std::vector<bool> streamed;

private:
    std::shared_ptr<web::WebTransport> m_inner;
};

// The add-on streams from the asset into the add-on folder: however large it is, the copy never
// holds it in memory (what a sink gets, chunk by chunk, is the web request's own test).
TEST(MinecraftPlugin, TheCopyStreamsIntoTheAddOnFolder) {
    InstallFixture app;
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    // The current transport is fetched before the spy takes its place; the other way round, the
    // spy would forward to itself.
    auto spy = std::make_shared<SinkSpy>(web::GetTransport());
    web::SetTransport(spy);
    plugin->AddModFromApp(kAddonName);
    // One element means one transfer for the whole copy, and true means that its body had a sink.
    EXPECT_EQ(spy->streamed, std::vector<bool>{true});
    EXPECT_EQ(Read(app.CopiedAddon()), Read(installtest::kBundledAddon));
    EXPECT_EQ(storage_test::EntryNames(app.dataDir / "addons"),
              std::vector<std::string>{kAddonName});
}

// Finishes each transfer with the given bytes from a thread of its own, after a delay.
class SlowTransport : public web::WebTransport {
public:
    SlowTransport(std::vector<std::uint8_t> bytes, std::chrono::milliseconds delay)
        : m_bytes(std::move(bytes)), m_delay(delay) {}
    ~SlowTransport() override {
        // The threads read this object's bytes and delay, so they must end before those members
        // go. Destroying a std::thread that is still joinable would also terminate the process.
        for (auto& thread : m_threads)
            thread.join();
    }
    void Start(std::shared_ptr<web::Transfer> transfer) override {
        // Start returns at once, as a real transfer would. The lambda's own shared_ptr keeps the
        // transfer alive until Finish, even if the requester lets go of it earlier.
        m_threads.emplace_back([this, transfer] {
            std::this_thread::sleep_for(m_delay);
            transfer->Finish({web::WebResult::Success, {}, 0, m_bytes});
        });
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::chrono::milliseconds m_delay;
    std::vector<std::thread> m_threads;
};

// Counts the processor time of the calling thread alone, so the transport's thread doesn't add to
// it, and two readings can be compared only when taken on the same thread. 2 s and 500,000,000 ns
// give 2.5.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The copy blocks the main thread until its read ends, as it must, but sleeps while it waits.
TEST(MinecraftPlugin, TheCopyWaitsForItsReadWithoutSpinning) {
    InstallFixture app;
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    Outcomes outcomes;
    outcomes.Register(*plugin);
    const std::string content = Read(app.SourceAddon());
    web::SetTransport(std::make_shared<SlowTransport>(
        std::vector<std::uint8_t>(content.begin(), content.end()), std::chrono::milliseconds(400)));
    const auto wallBefore = std::chrono::steady_clock::now();
    const double cpuBefore = ThreadCpuSeconds();
    plugin->AddModFromAppManually(kAddonName, "Save");
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    // The call can't return before the delayed Finish, so at least the full delay must have
    // passed; a shorter time would mean that the copy hadn't waited for its data.
    EXPECT_GE(std::chrono::steady_clock::now() - wallBefore, std::chrono::milliseconds(400));
    // A loop polling without sleep would use close to 0.4 s of CPU here. The limit of 0.1 leaves
    // room for writing the file and asking the bridge.
    EXPECT_LT(cpu, 0.1) << "seconds of CPU while waiting 0.4 s";
    EXPECT_EQ(Read(app.CopiedAddon()), content);
    web::SetTransport(nullptr);
}

TEST(MinecraftPlugin, ACopyThatCantBeWrittenLeavesThePreviousOneWhole) {
    InstallFixture app;
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    Outcomes outcomes;
    outcomes.Register(*plugin);
    fs::create_directories(app.dataDir / "addons");
    storage_test::WriteText(app.CopiedAddon(), "the previous copy");
    // A smaller add-on would fit under the limit set below, and the write would never fail.
    ASSERT_GT(fs::file_size(app.SourceAddon()), 1024u);

    // Files may grow to 1 KiB only, which stops even root halfway through the new copy.
    engine::ScopedLogCapture log;
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the plugin can report.
    auto previousSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit again without privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    plugin->AddModFromAppManually(kAddonName, "Save");
    // Restored before any check, since the limit covers all files the process writes. It goes
    // before the signal handler, so no write can meet the small limit with the default action back
    // in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousSignal);

    EXPECT_EQ(Read(app.CopiedAddon()), "the previous copy");
    EXPECT_EQ(storage_test::EntryNames(app.dataDir / "addons"),
              std::vector<std::string>{kAddonName})
        << "no temporary file is left";
    EXPECT_EQ(CountOf(*log, engine::LogLevel::Error, "Could not write the add-on to "), 1u);
    ASSERT_EQ(outcomes.errors.size(), 1u);
    EXPECT_TRUE(outcomes.errors[0].starts_with("Could not write the add-on to "));
    EXPECT_TRUE(app.bridge->ApplyModCalls().empty());
}

TEST(MinecraftPlugin, PackageQueriesGoToThePlugin) {
    InstallFixture app;
    app.bridge->SetInstalledApps({"com.example.editor"});
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    // The list of installed apps names just the editor, so this answer comes from the fixture's
    // game folder, not from that list.
    EXPECT_TRUE(plugin->CheckMcpeInstalled());
    // The game folder still exists at this point, so the switch outweighs it.
    app.bridge->SetNoMinecraft(true);
    EXPECT_FALSE(plugin->CheckMcpeInstalled());
    EXPECT_TRUE(plugin->CheckAppInstalled("com.example.editor"));
    EXPECT_FALSE(plugin->CheckAppInstalled("com.example.other"));
    plugin->OpenApp("com.example.editor");
    EXPECT_EQ(app.bridge->LaunchedApps(), std::vector<std::string>{"com.example.editor"});
}

// The download path, which no flow of the app calls.
class Download : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = MinecraftPlugin::Instance();
        // Added beside the event's own no-op subscriber. Each completion appends its status, so a
        // test sees how often the event was raised as well as with what value.
        plugin->OnDownloadCompleted.Subscribe(
            [this](bool status) { completions.push_back(status); });
    }
    // Runs even when an ASSERT has left the test body early, so the tests may change the limits
    // without restoring them.
    void TearDown() override { web::SetLimits(savedLimits); }

    bool RunUntilCompleted() {
        // Returns at once if an earlier completion is still listed, so the list must be cleared
        // before each new download.
        return app.RunUntil([&] { return !completions.empty(); });
    }

    InstallFixture app;
    web::WebLimits savedLimits = web::GetLimits();
    MinecraftPlugin* plugin = nullptr;
    std::vector<bool> completions;
};

TEST_F(Download, EndsAsTheRequestEnds) {
    const std::string addon = Read(installtest::kBundledAddon);
    std::atomic<int> requests = 0;
    // Requests are handled away from the test's thread, hence the atomic counter.
    webtest::LoopbackServer server([&](webtest::Exchange& e) {
        ++requests;
        if (e.Target() == "/missing")
            return e.Reply(404, "no such add-on");
        e.Reply(200, addon);
    });
    const webtest::ClosedPort closed;
    struct Case {
        std::string url;
        size_t maxBody;
        bool ok;
        const char* logged;  // the request's error text, at information level
    };
    // The last case asks for the same address as the first and fails by its cap alone: 512u << 20
    // is 536,870,912 bytes, far more than the add-on needs, while 1024 is less than its size.
    const std::vector<Case> cases = {
        {server.Url("/addon"), 512u << 20, true, nullptr},
        {server.Url("/missing"), 512u << 20, false, "HTTP/1.1 404 Not Found"},
        {closed.Url("/addon"), 512u << 20, false, nullptr},
        {server.Url("/addon"), 1024, false, "body exceeds 1024 bytes"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " limit " + std::to_string(c.maxBody));
        // Each case needs a name of its own: a file already in the folder is applied without a
        // request, so a shared name would let the later cases skip the download.
        const std::string name = "download-" + std::to_string(index++) + ".mcaddon";
        web::WebLimits limits = savedLimits;
        limits.maxBodyBytes = c.maxBody;
        web::SetLimits(limits);
        engine::ScopedLogCapture log;
        completions.clear();
        // The bridge's record grows over all cases, so each one is judged by the difference from
        // this count.
        const size_t applied = app.bridge->ApplyModCalls().size();

        plugin->AddModFromNetwork(c.url, name);
        ASSERT_TRUE(RunUntilCompleted());
        EXPECT_EQ(completions, std::vector<bool>{c.ok});
        EXPECT_EQ(fs::exists(app.AddonsPath() + name), c.ok);
        const auto& prefs = engine::Application::Prefs();
        // After the first case the key exists for good, so a failed case is recognised by the
        // value: it still reads download-0.mcaddon, not this case's name.
        EXPECT_EQ(prefs.HasKey("lastModName") && prefs.GetString("lastModName") == name, c.ok);
        EXPECT_EQ(app.bridge->ApplyModCalls().size(), applied + (c.ok ? 1 : 0));
        if (c.ok) {
            EXPECT_EQ(Read(app.AddonsPath() + name), addon);
            // A download has no save name to offer, so the second field is empty.
            EXPECT_EQ(app.bridge->ApplyModCalls().back(),
                      (desktop::ApplyModCall{app.AddonsPath() + name, "",
                                             "com.addonshowcase.app.provider"}));
            // The plugin answers on its own thread; let it finish before the next case logs.
            ASSERT_TRUE(app.bridge->WaitUntilIdle());
        } else {
            // Fatal because Lines().back() on an empty list is undefined.
            ASSERT_FALSE(log->Lines().empty());
            EXPECT_EQ(log->Lines().back().level, engine::LogLevel::Info);
            // A null text leaves the wording open: for the refused connection only the level is
            // checked.
            if (c.logged) {
                EXPECT_EQ(log->Lines().back().text, c.logged);
            }
        }
    }
    EXPECT_EQ(engine::Application::Prefs().GetString("lastModName"), "download-0.mcaddon");
    // A second store reading the file from disk, so the value can't come from the first one's
    // memory.
    engine::PlayerPrefs reloaded(app.dataDir.string() + "/prefs.json");
    reloaded.Load();
    EXPECT_EQ(reloaded.GetString("lastModName"), "download-0.mcaddon") << "saved, not only set";
}

TEST_F(Download, ReportsProgressUntilTheRequestIsDone) {
    // Holds the reply back until Open, so the download can't finish while the reports are counted.
    // Declared before the server, it also outlives the handler that waits on it.
    webtest::Gate hold;
    webtest::LoopbackServer server([&](webtest::Exchange& e) {
        hold.WaitOpen();
        e.Reply(200, "bytes");
    });
    std::vector<float> progress;
    plugin->OnDownloadProgress.Subscribe([&](float value) { progress.push_back(value); });
    plugin->AddModFromNetwork(server.Url("/addon"), "slow.mcaddon");
    ASSERT_EQ(progress.size(), 1u) << "the first report comes before the first wait";
    app.engine.RunFor(0.3);
    // The reports fall at about 0, 0.1 and 0.2 s, and perhaps at 0.3. Asking for three leaves the
    // last one out, as it depends on how the 0.02 s steps add up.
    EXPECT_GE(progress.size(), 3u) << "one report each 0.1 s of game time";
    for (float value : progress) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
    hold.Open();
    ASSERT_TRUE(RunUntilCompleted());
    const size_t reported = progress.size();
    // Long enough for about three more reports if the loop had gone on after completion.
    app.engine.RunFor(0.3);
    EXPECT_EQ(progress.size(), reported) << "no report follows completion";
}

TEST_F(Download, AnAddOnAlreadyThereIsAppliedWithoutDownloading) {
    std::atomic<int> requests = 0;
    webtest::LoopbackServer server([&](webtest::Exchange& e) {
        ++requests;
        e.Reply(200, "new");
    });
    fs::create_directories(app.dataDir / "addons");
    storage_test::WriteText(app.AddonsPath() + "present.mcaddon", "already here");
    plugin->AddModFromNetwork(server.Url("/addon"), "present.mcaddon");
    // Checked before any frame runs: with the file present, the apply call is made inside
    // AddModFromNetwork itself.
    EXPECT_EQ(app.bridge->ApplyModCalls(),
              (std::vector<desktop::ApplyModCall>{
                  {app.AddonsPath() + "present.mcaddon", "", "com.addonshowcase.app.provider"}}));
    app.engine.RunFor(0.3);
    EXPECT_EQ(requests.load(), 0);
    // No completion is raised on this path, so code that waits for OnDownloadCompleted would wait
    // in vain when the file already exists.
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(Read(app.AddonsPath() + "present.mcaddon"), "already here");
}

TEST_F(Download, ANameThatIsNotAFileIsRefused) {
    std::atomic<int> requests = 0;
    webtest::LoopbackServer server([&](webtest::Exchange& e) {
        ++requests;
        e.Reply(200, "payload");
    });
    // The explicit length of 3 keeps the zero byte inside the last name; built from the literal
    // alone, the string would end after "a".
    const std::string cases[] = {"../escaped.mcaddon",  "sub/dir.mcaddon", ".", "..", "",
                                 std::string("a\0b", 3)};
    for (const std::string& name : cases) {
        engine::ScopedLogCapture log;
        completions.clear();
        plugin->AddModFromNetwork(server.Url("/addon"), name);
        // The refusal is raised before the call returns, so there is nothing to wait for.
        EXPECT_EQ(completions, std::vector<bool>{false}) << name;
        ASSERT_EQ(log->Lines().size(), 1u);
        EXPECT_EQ(log->Lines()[0].level, engine::LogLevel::Error);
        EXPECT_EQ(log->Lines()[0].text, "AddModFromNetwork: \"" + name + "\" is not a file name");
    }
    // Gives a request started by mistake time to reach the server before the counter is read.
    app.engine.RunFor(0.3);
    EXPECT_EQ(requests.load(), 0);
    // Where the first name would have landed: "../" from the add-ons folder leads up into the data
    // folder.
    EXPECT_FALSE(fs::exists(app.dataDir / "escaped.mcaddon"));
    EXPECT_TRUE(app.bridge->ApplyModCalls().empty());
}

TEST(AtomicEvent, SubscribersChangeFromAnyThreadWhileItIsRaised) {
    AtomicEvent<int> event;
    std::atomic<int> calls = 0;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                auto token = event.Subscribe([&](int) { ++calls; });
                // Half of the subscriptions are dropped again: i runs from 0 to 199, so each
                // thread removes its 100 even ones and leaves 100. Four threads leave 400.
                if (i % 2 == 0)
                    event.Unsubscribe(token);
            }
        });
    }
    // Raised while the other threads change the list. How many subscribers each call meets depends
    // on timing, so nothing is checked until the threads have joined.
    for (int i = 0; i < 200; ++i)
        event.Invoke(i);
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(event.Count(), static_cast<size_t>(kThreads * kPerThread / 2)) << "no change lost";
    // Drops the unpredictable calls made during the race, so that a single Invoke must now reach
    // exactly the 400 remaining subscribers.
    calls = 0;
    event.Invoke(0);
    EXPECT_EQ(calls.load(), kThreads * kPerThread / 2);
}

}  // namespace

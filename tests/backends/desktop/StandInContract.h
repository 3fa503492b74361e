/*
 * Drives the plugin and the content opener by class and method name through the bridge, then
 * checks the callbacks, the log, the notices and the files in the game folder. The fixture
 * prepares a temporary data folder, a game folder and one good add-on, and has the Side install a
 * bridge; a test that needs other options calls Start again, which ends the running bridge first.
 * Most imports go through ApplyEach, which sends archives one at a time and returns the recorded
 * answers in the same order. The tests run only where a Side instantiates the suite, and each must
 * be named in the registration at the end.
 */
#pragma once

// What the desktop stand-ins of the phone's side (the plugin, the content opener, the game) do,
// as one suite instantiated for the C++ stand-ins behind the desktop backend and for the Java
// ones behind the JNI backend. A Side names the bridge and makes one:
//   using Bridge = ...;   // MinecraftDir, SetNoMinecraft, SetInstalledApps, ApplyModCalls,
//                         // OpenContentCalls, LaunchedApps, WaitUntilIdle
//   std::unique_ptr<Bridge> Install(const desktop::DesktopBridgeOptions&);
//   std::size_t LiveReferences(Bridge&);

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AddonFiles.h"
#include "ArchiveCases.h"
#include "backends/desktop/DesktopBridge.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/bridge/EnginePlayer.h"
#include "platform/bridge/InterfaceProxy.h"
#include "platform/bridge/ObjectHandle.h"
#include "platform/engine/Application.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/Log.h"
#include "platform/storage/TempDir.h"

namespace standintest {

namespace fs = std::filesystem;
using addontest::kBp;
using addontest::kRp;
using addontest::TwoPacksFiles;
using bridge::ClassHandle;
using bridge::ObjectHandle;
using bridge::Result;
using bridge::Value;

// Classes, methods and interfaces are looked up by these strings at run time, so a misspelt name
// shows up as a failed call and not as a compile error.
inline constexpr const char* kPlugin = "com.mcpe.mcplugin.PluginMinecraft";
inline constexpr const char* kCallbackInterface = "com.mcpe.mcplugin.McPluginCallback";
inline constexpr const char* kOpener = "com.addonshowcase.ContentOpener";

// Stands for the app's callback proxy: records each call and the thread it came on.
class RecordingCallback : public bridge::InterfaceProxy {
public:
    // The thread is kept because the contract covers where an answer arrives, not only what it
    // says.
    struct Call {
        std::string method;
        std::string message;
        std::thread::id thread;
    };

    // The interface name can be replaced so that a test can try to register one that no side
    // declares.
    explicit RecordingCallback(std::string interfaceName = kCallbackInterface)
        : InterfaceProxy(std::move(interfaceName)) {}

    // Runs on the thread that delivers the answer while the test's thread may be reading, hence
    // the lock. It reports success each time, so a "callback failed" line in the log comes from
    // the bridge and not from here.
    Result<void> Invoke(std::string_view method, std::span<const Value> args) override {
        std::lock_guard lock(m_mutex);
        std::string message;
        // Only a string in first place is taken as the message; an answer without arguments, or
        // with another type there, is recorded with an empty one.
        if (!args.empty()) {
            if (const auto* text = std::get_if<std::string>(&args[0]))
                message = *text;
        }
        m_calls.push_back({std::string(method), message, std::this_thread::get_id()});
        return Result<void>::Ok();
    }
    std::string ToString() const override { return "RecordingCallback"; }

    // Returns a copy made under the lock, so the caller can go through it while further answers
    // come in.
    std::vector<Call> Calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// Fetches the current activity the way the app does, from the static field of the player class. A
// function that returns a value cannot use the ASSERT macros, so a failure is recorded and an
// empty handle returned.
inline ObjectHandle Activity() {
    auto player = ClassHandle::Find(bridge::kPlayerClassName);
    EXPECT_TRUE(player) << player.Error();
    if (!player)
        return {};
    auto activity = player.Value().GetStaticObject(bridge::kCurrentActivityField);
    EXPECT_TRUE(activity) << activity.Error();
    return activity ? std::move(activity.Value()) : ObjectHandle();
}

template <class Side>
class StandInContract : public ::testing::Test {
protected:
    // The data path is set before the bridge starts because the default game folder is made below
    // it. The last option lists the one app that counts as installed until a test changes it.
    void SetUp() override {
        engine::Application::SetPersistentDataPath((dir / "data").string());
        fs::create_directories(gameDir);
        addontest::WriteZip(addon, addontest::TwoPacks());
        Start({gameDir, false, {"com.example.tools"}});
        ASSERT_TRUE(stand);
    }
    // Ends the bridge while the temporary folder, the log capture and the Side still exist.
    void TearDown() override { stand.reset(); }

    void Start(const desktop::DesktopBridgeOptions& options) {
        // The old bridge must be gone before the new one is installed; assigning alone would build
        // the second while the first still runs.
        stand.reset();
        stand = side.Install(options);
    }

    // The plugin object after "Init", as the app's installer makes it.
    ObjectHandle Plugin() {
        auto plugin = ObjectHandle::New(kPlugin);
        EXPECT_TRUE(plugin) << plugin.Error();
        if (!plugin)
            return {};
        // A failed Init is recorded but the plugin is returned all the same, so the calls that
        // follow report their own errors too.
        auto init = plugin.Value().CallStatic("Init", {Activity()});
        EXPECT_TRUE(init) << init.Error();
        return std::move(plugin.Value());
    }

    std::shared_ptr<RecordingCallback> Callbacks(const ObjectHandle& plugin) {
        // The caller has to keep the returned pointer for as long as it expects answers: the
        // plugin's reference does not keep the proxy alive.
        auto callback = std::make_shared<RecordingCallback>();
        EXPECT_TRUE(callback->Register());
        EXPECT_TRUE(plugin.CallStatic("SetCallbacks", {*callback}));
        return callback;
    }

    // Whether a line starting with `prefix` was logged (what follows comes from the zip reader).
    bool LoggedStartingWith(const std::string& prefix) {
        for (const auto& line : log->Lines()) {
            if (line.text.starts_with(prefix))
                return true;
        }
        return false;
    }

    // ApplyMod of each archive, one after the other; the answer of each.
    std::vector<RecordingCallback::Call> ApplyEach(const std::vector<fs::path>& archives) {
        // Each call makes its own plugin and callback, so the result holds the answers to these
        // archives only.
        ObjectHandle plugin = Plugin();
        auto callback = Callbacks(plugin);
        for (const fs::path& archive : archives) {
            // Success here means only that the plugin took the job. Whether the import worked
            // comes later, through the callback.
            auto applied = plugin.CallStatic("ApplyMod", {archive.string(), "World", authority});
            EXPECT_TRUE(applied) << applied.Error();
            // Waiting after each archive keeps the answers in the order of the archives; callers
            // pair answers[i] with cases[i].
            EXPECT_TRUE(stand->WaitUntilIdle());
        }
        return callback->Calls();
    }

    // The only content-provider authority the plugin accepts: the app's own identifier with
    // ".provider" added.
    const std::string authority = engine::Application::Identifier() + ".provider";
    // The two paths below are built from this member, so it has to stay ahead of them.
    storage_test::TempDir dir;
    fs::path gameDir = dir / "game";
    fs::path addon = dir / "addon.mcaddon";
    // Capture begins before SetUp starts the bridge, so lines logged during the start, such as the
    // sweep's, are caught as well.
    engine::ScopedLogCapture log;
    Side side;
    std::unique_ptr<typename Side::Bridge> stand;
};

// Type-parameterized, so the base class depends on the Side; that is why the tests reach the
// fixture's members through "this->".
TYPED_TEST_SUITE_P(StandInContract);

TYPED_TEST_P(StandInContract, ApplyModImportsAndAnswersOnThePluginsOwnThread) {
    ObjectHandle plugin = this->Plugin();
    auto callback = this->Callbacks(plugin);
    // Both jobs are sent without waiting in between, so the second can queue behind the first. The
    // Cyrillic name shows that text beyond ASCII reaches the plugin unchanged.
    for (const char* name : {"My World", "Другой мир"}) {
        ASSERT_TRUE(plugin.CallStatic("ApplyMod", {this->addon.string(), name, this->authority}));
    }
    ASSERT_TRUE(this->stand->WaitUntilIdle());

    auto calls = callback->Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.method, "onSuccess") << call.message;
        EXPECT_NE(call.thread, std::this_thread::get_id());
        EXPECT_EQ(call.thread, calls[0].thread) << "one thread of the plugin's own";
    }
    // The game knows packs by their uuid: the second save-file name replaced the first import.
    EXPECT_EQ(addontest::FilesBelow(this->gameDir), TwoPacksFiles());
    EXPECT_EQ(this->stand->ApplyModCalls(),
              (std::vector<desktop::ApplyModCall>{
                  {this->addon.string(), "My World", this->authority},
                  {this->addon.string(), "Другой мир", this->authority}}));
    // An import that is under way counts as outside work for the engine; once both are answered,
    // nothing may remain counted.
    EXPECT_EQ(engine::ExternalWork::Pending(), 0);
}

TYPED_TEST_P(StandInContract, ApplyModReportsEachFailureThroughOnError) {
    addontest::WriteFile(this->dir / "text.mcaddon", "not an archive");
    // It declares more than deflate can give from its bytes.
    addontest::WriteZip(
        this->dir / "bomb.mcaddon",
        {{"BP/manifest.json", addontest::Manifest("data")}, {"BP/zeros", "", true, 4096}});
    std::string bomb = addontest::ReadFile(this->dir / "bomb.mcaddon");
    // Only the declared size changes, not the data: 2 << 20 is 2097152, the number the last case
    // expects in its reason.
    addontest::PatchDeclaredSize(bomb, "BP/zeros", 2 << 20);
    addontest::WriteFile(this->dir / "bomb.mcaddon", bomb);
    struct Case {
        std::string path;
        std::string saveName;
        std::string authority;
        bool gameInstalled;
        std::string reason;
    };
    const std::string& authority = this->authority;
    const std::string addon = this->addon.string();
    // The rows share one plugin and run in order. The path with a NUL is built with an explicit
    // length of 2, since the literal would otherwise end at the NUL and name the good archive. The
    // empty save name appears with the game absent, and the absent game is what gets reported.
    const std::vector<Case> cases = {
        {addon, "World", authority, false, "Minecraft is not installed"},
        {(this->dir / "text.mcaddon").string(), "World", authority, true,
         "text.mcaddon is not an add-on archive"},
        {(this->dir / "missing.mcaddon").string(), "World", authority, true,
         "cannot read " + (this->dir / "missing.mcaddon").string() + ": No such file or directory"},
        {addon, "World", "com.other.app.provider", true,
         "unknown content-provider authority \"com.other.app.provider\""},
        {addon, "../World", authority, true, "invalid save-file name \"../World\""},
        // The path names another file than the one up to its NUL, which exists.
        {addon + std::string("\0x", 2), "World", authority, true,
         "cannot read a path that holds a NUL byte"},
        // The reason crosses the bridge whole, also outside the BMP.
        {addon, "Мир/😀", authority, true, "invalid save-file name \"Мир/😀\""},
        {addon, "", authority, false, "Minecraft is not installed"},
        {(this->dir / "bomb.mcaddon").string(), "World", authority, true,
         "bomb.mcaddon: BP/zeros inflates 2097152 bytes from"},
    };
    ObjectHandle plugin = this->Plugin();
    auto callback = this->Callbacks(plugin);
    for (const Case& c : cases) {
        // Set for each row, so a row without the game does not affect the next one.
        this->stand->SetNoMinecraft(!c.gameInstalled);
        ASSERT_TRUE(plugin.CallStatic("ApplyMod", {c.path, c.saveName, c.authority}));
        ASSERT_TRUE(this->stand->WaitUntilIdle());
        auto calls = callback->Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().method, "onError");
        // Searched for rather than compared, because some reasons are only the beginning of a
        // longer message.
        EXPECT_NE(calls.back().message.find(c.reason), std::string::npos) << calls.back().message;
    }
    EXPECT_EQ(callback->Calls().size(), cases.size()) << "one answer per ApplyMod";
    EXPECT_TRUE(fs::is_empty(this->gameDir));
    // This is where the save name "../World" would lead from the game folder.
    EXPECT_FALSE(fs::exists(this->dir / "World"));
}

// The archive checks, as the plugin's answer reports them; nothing reaches the game's folder.
TYPED_TEST_P(StandInContract, ArchivesThatAreNotAddOnsAreRefusedWithTheReason) {
    const fs::path d = this->dir.Path();
    // Three sources feed one list: the fixture's refused archives, one with too many entries and
    // those with odd declared sizes. The archive paths are then built from that list, so an answer
    // and its case share an index.
    std::vector<addontest::RefusedArchive> cases = addontest::WriteRefusedArchives(d);
    addontest::WriteHugeDirectoryArchive(d / "huge.mcaddon");
    // 65535 is the largest entry count that fits the 16-bit field of a plain zip end record.
    cases.push_back({"huge.mcaddon", "huge.mcaddon has more than 65535 entries"});
    for (const auto& c : addontest::DeclaredSizeCases()) {
        const std::string file = std::string(c.name) + ".mcaddon";
        addontest::WriteDeclaredSizeArchive(d / file, c);
        cases.push_back({file, c.reason});
    }
    std::vector<fs::path> archives;
    for (const auto& c : cases)
        archives.push_back(d / c.file);
    auto answers = this->ApplyEach(archives);
    // Has to be an ASSERT: the loop below uses one index for both lists.
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].method, "onError") << cases[i].file;
        EXPECT_NE(answers[i].message.find(cases[i].reason), std::string::npos)
            << cases[i].file << ": " << answers[i].message;
    }
    EXPECT_TRUE(fs::is_empty(this->gameDir));
    EXPECT_FALSE(fs::exists(d / "evil"));
}

// Each bound, at the archive's own measure of it, lets the archive import; one below, it refuses
// the archive for that bound alone. The lookalike of an end record inside a file is no reason to
// refuse one.
TYPED_TEST_P(StandInContract, EachLimitHoldsAtItsEdgeAndRefusesPastIt) {
    const fs::path d = this->dir.Path();
    addontest::WriteZip(d / "lookalike.mcaddon", addontest::EndRecordLookalike());
    auto lookalike = this->ApplyEach({d / "lookalike.mcaddon"});
    ASSERT_EQ(lookalike.size(), 1u);
    EXPECT_EQ(lookalike[0].method, "onSuccess") << lookalike[0].message;
    for (const auto& c : addontest::LimitCases()) {
        const fs::path file = d / (std::string(c.name) + ".mcaddon");
        c.write(file);
        // The bound comes from the archive that was just written, so the edge stays exact if the
        // fixture changes. If the measure were 10, a bound of 10 would import and a bound of 9
        // would refuse.
        const std::uint64_t measure = c.measure(file);
        for (const std::uint64_t bound : {measure, measure - 1}) {
            // The pass at the edge fills the folder, and the refusing pass then expects it empty,
            // so each starts with a new one.
            fs::remove_all(this->gameDir);
            fs::create_directory(this->gameDir);
            desktop::DesktopBridgeOptions options{.minecraftDir = this->gameDir};
            // The order matters: the bound under test is set last, so it stands whatever lower
            // changed.
            c.lower(options.game.limits);
            c.set(options.game.limits, bound);
            this->Start(options);
            auto answers = this->ApplyEach({file});
            ASSERT_EQ(answers.size(), 1u) << c.name;
            if (bound == measure) {
                EXPECT_EQ(answers[0].method, "onSuccess") << c.name << ": " << answers[0].message;
                continue;
            }
            EXPECT_EQ(answers[0].method, "onError") << c.name;
            EXPECT_NE(answers[0].message.find(c.reason), std::string::npos)
                << c.name << ": " << answers[0].message;
            EXPECT_TRUE(fs::is_empty(this->gameDir)) << c.name;
        }
    }
}

// The free space an import needs, at the byte: the declared sizes, a block per entry, a reserve.
TYPED_TEST_P(StandInContract, FreeSpaceHoldsAtItsEdgeAndRefusesPastIt) {
    desktop::AddonLimits limits;
    addontest::WriteMixedPacks(this->addon);
    // The add-on holds another archive, and both count. The space is the unpacked bytes of the two
    // together, one block for each entry of either, and the reserve once.
    const addontest::ZipFacts outer = addontest::FactsOf(this->addon);
    const addontest::ZipFacts inner = addontest::FactsOf(this->addon.string() + ".inner");
    const std::uint64_t needed = outer.unpacked + inner.unpacked +
                                 limits.blockBytes * (outer.entries + inner.entries) +
                                 limits.freeSpaceReserveBytes;
    // The pass that fits goes first and the folder is not cleared afterwards. The list after the
    // loop therefore also shows that the refused pass left the imported packs alone.
    for (const std::uint64_t free : {needed, needed - 1}) {
        desktop::DesktopBridgeOptions options{.minecraftDir = this->gameDir};
        // The amount is captured by value because the bridge keeps this callback after the loop
        // variable is gone.
        options.game.freeSpace = [free](const fs::path&) { return std::optional(free); };
        this->Start(options);
        auto answers = this->ApplyEach({this->addon});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].method, free == needed ? "onSuccess" : "onError")
            << free << ": " << answers[0].message;
    }
    EXPECT_EQ(addontest::FilesBelow(this->gameDir),
              (std::vector<std::string>{kBp + "/manifest.json", kRp + "/manifest.json",
                                        kRp + "/texts/en_US.lang"}));
}

// Every form real add-ons ship in, one row each: one that imports leaves the game folder holding
// exactly its packs, byte for byte, and nothing else; a refused one leaves nothing.
TYPED_TEST_P(StandInContract, EveryFormOfAddOnImportsAllOrNothing) {
    const fs::path forms = this->dir / "forms";
    for (const auto& form : addontest::WriteAddonForms(forms)) {
        // The folder is compared as a whole, so packs from the form before would spoil the result.
        fs::remove_all(this->gameDir);
        fs::create_directory(this->gameDir);
        auto answers = this->ApplyEach({forms / form.file});
        ASSERT_EQ(answers.size(), 1u) << form.file;
        if (form.reason.empty()) {
            EXPECT_EQ(answers[0].method, "onSuccess") << form.file << ": " << answers[0].message;
            // Beside each form that imports lies a folder with the same stem: "name.mcaddon" is
            // checked against "name.expected".
            const fs::path expected = forms / (fs::path(form.file).stem().string() + ".expected");
            ASSERT_TRUE(fs::is_directory(expected)) << form.file;
            EXPECT_EQ(addontest::TreeOf(this->gameDir), addontest::TreeOf(expected)) << form.file;
        } else {
            EXPECT_EQ(answers[0].method, "onError") << form.file;
            EXPECT_NE(answers[0].message.find(form.reason), std::string::npos)
                << form.file << ": " << answers[0].message;
            EXPECT_TRUE(fs::is_empty(this->gameDir)) << form.file;
        }
    }
}

// Names that would write outside the pack's folder are refused before anything is written:
// nothing lands in the game's folder, nor in a folder an absolute name points to.
TYPED_TEST_P(StandInContract, NamesThatLeaveThePackFolderAreRefused) {
    const fs::path outside = this->dir / "outside";
    fs::create_directory(outside);
    // Takes the outside folder so that entries with absolute names have a real target, where a
    // file that got through would be seen.
    const auto cases = addontest::WriteHostileArchives(this->dir.Path(), outside);
    std::vector<fs::path> archives;
    for (const auto& c : cases)
        archives.push_back(this->dir / c.file);
    auto answers = this->ApplyEach(archives);
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].method, "onError") << cases[i].file;
        EXPECT_NE(answers[i].message.find(cases[i].reason), std::string::npos)
            << cases[i].file << ": " << answers[i].message;
        // Each refusal gives the reason of its own case and also this common phrase.
        EXPECT_NE(answers[i].message.find("would leave the target folder"), std::string::npos)
            << cases[i].file << ": " << answers[i].message;
    }
    EXPECT_TRUE(fs::is_empty(this->gameDir));
    EXPECT_TRUE(fs::is_empty(outside));
    // Two steps up from the game folder lead to the parent of the temporary one.
    EXPECT_FALSE(fs::exists(this->dir.Path().parent_path() / "evil"));
}

TYPED_TEST_P(StandInContract, ApplyModReportsTooLittleFreeSpace) {
    desktop::DesktopBridgeOptions options{.minecraftDir = this->gameDir};
    // 1000 bytes is less than the add-on needs once blocks and reserve are counted.
    options.game.freeSpace = [](const fs::path&) { return std::optional<std::uint64_t>(1000); };
    this->Start(options);
    auto answers = this->ApplyEach({this->addon});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].method, "onError");
    // The message is checked in two pieces that leave out the number of bytes needed; the test of
    // the edge is the one that works that number out.
    EXPECT_NE(answers[0].message.find("not enough free space in " + this->gameDir.string() +
                                      ": the add-on needs "),
              std::string::npos)
        << answers[0].message;
    EXPECT_NE(answers[0].message.find(" bytes, 1000 are free"), std::string::npos)
        << answers[0].message;
    EXPECT_TRUE(fs::is_empty(this->gameDir));
}

// What a killed import left is swept when the bridge (the app) starts, before any import.
TYPED_TEST_P(StandInContract, TheGameFolderIsSweptAtStart) {
    // The sweep belongs to the start of a bridge, so the leftovers are planted while none is
    // running.
    this->stand.reset();
    const fs::path game = this->gameDir;
    fs::create_directories(game / ".import-12" / "behavior_packs" / addontest::kBpUuid);
    fs::create_directories(game / ".Mossy Burrows.import-3");
    fs::create_directories(game / "Mossy Burrows");
    // An import cut short after its pack moved in: the journal holds the earlier one.
    fs::create_directories(game / kRp);
    addontest::WriteFile(game / kRp / "new.txt", "new");
    fs::create_directories(game / ".previous-7" / kRp);
    addontest::WriteFile(game / ".previous-7" / kRp / "old.txt", "old");
    this->Start({.minecraftDir = game});
    // Only old.txt remains: the journal's folder takes the place of the newer one and is not
    // merged with it, or new.txt would be listed too.
    EXPECT_EQ(addontest::FilesBelow(game), std::vector<std::string>{kRp + "/old.txt"})
        << "the earlier pack is back";
    for (const char* gone : {".import-12", ".Mossy Burrows.import-3", ".previous-7"})
        EXPECT_FALSE(fs::exists(game / gone)) << gone;
    EXPECT_TRUE(fs::is_directory(game / "Mossy Burrows")) << "not a leftover";
    // The count is of top-level leftovers, the three names in the loop above; "Mossy Burrows" has
    // no leading dot and is not among them.
    EXPECT_TRUE(this->log->Contains("Minecraft: cleared 3 leftovers of interrupted imports in " +
                                    game.string()));
}

TYPED_TEST_P(StandInContract, AnImportReplacesTheEarlierOneOnlyWhenComplete) {
    const fs::path d = this->dir.Path();
    addontest::WriteZip(d / "first.mcaddon", addontest::TwoPacks("v1"));
    addontest::WriteZip(d / "second.mcaddon", addontest::TwoPacks("v2"));
    // The broken archive is the second one with a single byte changed, so its packs have the same
    // uuids and would replace the good import if they got through.
    std::string bytes = addontest::ReadFile(d / "second.mcaddon");
    const size_t at = bytes.find("say v2");
    ASSERT_NE(at, std::string::npos) << "the fixture stores small entries uncompressed";
    bytes[at] = 'X';  // the entry's CRC no longer matches
    addontest::WriteFile(d / "corrupt.mcaddon", bytes);

    auto answers =
        this->ApplyEach({d / "first.mcaddon", d / "second.mcaddon", d / "corrupt.mcaddon"});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].method, "onSuccess") << answers[0].message;
    EXPECT_EQ(answers[1].method, "onSuccess") << answers[1].message;
    EXPECT_EQ(answers[2].method, "onError");
    EXPECT_NE(answers[2].message.find("hello.mcfunction"), std::string::npos) << answers[2].message;
    // Both packs must read v2: the first import was replaced, and the failed third one changed
    // neither of them.
    EXPECT_EQ(addontest::ReadFile(this->gameDir / kBp / "functions" / "hello.mcfunction"),
              "say v2");
    EXPECT_EQ(addontest::ReadFile(this->gameDir / kRp / "texts" / "en_US.lang"), "pack.name=v2");
    EXPECT_EQ(addontest::FilesBelow(this->gameDir), TwoPacksFiles())
        << "no staging folder or journal is left behind";
}

// What the game shows its user after each import, and the phone when no app takes a file.
TYPED_TEST_P(StandInContract, TheGameShowsEachOutcome) {
    // The bridge is a member of the fixture and outlives this test's locals, so the callback
    // shares ownership of the list and the mutex.
    auto notices = std::make_shared<std::vector<desktop::GameNotice>>();
    auto mutex = std::make_shared<std::mutex>();
    desktop::DesktopBridgeOptions options{.minecraftDir = this->gameDir};
    options.game.notices = [notices, mutex](const desktop::GameNotice& notice) {
        std::lock_guard lock(*mutex);
        notices->push_back(notice);
    };
    this->Start(options);
    addontest::WriteFile(this->dir / "broken.mcaddon", "not an archive");
    auto answers = this->ApplyEach({this->addon, this->dir / "broken.mcaddon"});
    ASSERT_EQ(answers.size(), 2u);
    auto opener = ClassHandle::Find(kOpener);
    ASSERT_TRUE(opener) << opener.Error();
    this->stand->SetNoMinecraft(true);
    // No wait follows: with the game switched off, the notice has been given by the time the call
    // returns.
    ASSERT_TRUE(opener.Value().CallStatic("OpenContent", {Activity(), this->addon.string()}));
    std::lock_guard lock(*mutex);
    ASSERT_EQ(notices->size(), 3u);
    EXPECT_TRUE((*notices)[0].ok);
    EXPECT_EQ((*notices)[0].text, "Test imported into the game") << "one name per pack name";
    EXPECT_FALSE((*notices)[1].ok);
    EXPECT_EQ((*notices)[1].text, "Minecraft could not import broken.mcaddon");
    // The user sees the same reason that the app received through onError.
    EXPECT_EQ((*notices)[1].detail, answers[1].message);
    EXPECT_FALSE((*notices)[2].ok);
    EXPECT_EQ((*notices)[2].text, "No app can open addon.mcaddon");
}

TYPED_TEST_P(StandInContract, CallsBeforeInitAndMalformedCallsFail) {
    auto plugin = ObjectHandle::New(kPlugin);
    ASSERT_TRUE(plugin) << plugin.Error();
    const ObjectHandle& p = plugin.Value();
    // Drops the bool so that calls with either return type fit in one table.
    auto asVoid = [](Result<bool> r) {
        return r ? Result<void>::Ok() : Result<void>::Fail(r.Error());
    };
    struct Case {
        Result<void> result;
        const char* reason;
    };
    // The calls run while the array is being built, ahead of the first check. The rejected Init
    // calls must not count as an Init, which is why the real one comes only after this table.
    const Case beforeInit[] = {
        {asVoid(p.CallStatic<bool>("IsMcpeInstalled")), "Init was not called"},
        {p.CallStatic("ApplyMod", {"a", "b", "c"}), "Init was not called"},
        {p.CallStatic("Init", {"not an activity"}), "PluginMinecraft.Init"},
        {p.CallStatic("Init", {p}), "PluginMinecraft.Init"},
        {p.CallStatic("Init", {nullptr}), "needs the current activity"},
    };
    for (const Case& c : beforeInit) {
        ASSERT_FALSE(c.result) << c.reason;
        EXPECT_NE(c.result.Error().find(c.reason), std::string::npos) << c.result.Error();
    }
    ASSERT_TRUE(p.CallStatic("Init", {Activity()}));
    // With Init done, each row breaks one thing: the number of arguments, a type, the requested
    // return type, the method name, the interface of an object, or a null where text is needed.
    const Case afterInit[] = {
        {p.CallStatic("ApplyMod", {"only", "two"}), "PluginMinecraft.ApplyMod"},
        {p.CallStatic("ApplyMod", {"a", true, "c"}), "PluginMinecraft.ApplyMod"},
        {p.CallStatic("IsMcpeInstalled"), "called for void"},
        {asVoid(p.CallStatic<bool>("ApplyMod", {"a", "b", "c"})), "called for bool"},
        {p.CallStatic("Apply"), "PluginMinecraft.Apply: no such static method"},
        {p.CallStatic("SetCallbacks", {Activity()}), "com.mcpe.mcplugin.McPluginCallback"},
        {p.CallStatic("ApplyMod", {nullptr, "b", "c"}), "null argument"},
        {p.CallStatic("OpenAppByName", {nullptr}), "null argument"},
    };
    for (const Case& c : afterInit) {
        ASSERT_FALSE(c.result) << c.reason;
        EXPECT_NE(c.result.Error().find(c.reason), std::string::npos) << c.result.Error();
    }
    // The plugin has no constructor that takes an argument.
    EXPECT_FALSE(ObjectHandle::New(kPlugin, {"argument"}));
    auto stranger = std::make_shared<RecordingCallback>("com.example.Unknown");
    EXPECT_FALSE(stranger->Register()) << "only declared interfaces can be implemented";
}

TYPED_TEST_P(StandInContract, QueriesAnswerFromTheGameFolderAndTheAppList) {
    ObjectHandle plugin = this->Plugin();
    // Checks that the call itself worked, since a failed call would otherwise look like the answer
    // "not installed". The lambda for apps below does the same.
    auto installed = [&] {
        auto r = plugin.CallStatic<bool>("IsMcpeInstalled");
        EXPECT_TRUE(r) << r.Error();
        return r && r.Value();
    };
    EXPECT_TRUE(installed());
    this->stand->SetNoMinecraft(true);
    EXPECT_FALSE(installed());
    this->stand->SetNoMinecraft(false);
    // fs::remove takes away only an empty folder, which this one is because no import has run. The
    // answer changes at once, so the folder is looked up at each query.
    fs::remove(this->gameDir);
    EXPECT_FALSE(installed()) << "the game is its folder";

    auto app = [&](const char* package) {
        auto r = plugin.CallStatic<bool>("IsAppInstalled", {package});
        EXPECT_TRUE(r) << r.Error();
        return r && r.Value();
    };
    EXPECT_TRUE(app("com.example.tools"));
    EXPECT_FALSE(app("com.example.other"));
    // A null package is answered with false, while OpenAppByName refuses a null as an error.
    EXPECT_FALSE(app(nullptr));
    // Replaces the list given at the start and does not add to it.
    this->stand->SetInstalledApps({"com.example.other"});
    EXPECT_TRUE(app("com.example.other"));

    ASSERT_TRUE(plugin.CallStatic("OpenAppByName", {"com.example.other"}));
    // On the desktop, opening an app only records its name and logs a line.
    EXPECT_EQ(this->stand->LaunchedApps(), std::vector<std::string>{"com.example.other"});
    EXPECT_TRUE(this->log->Contains("PluginMinecraft: would launch com.example.other"));
}

TYPED_TEST_P(StandInContract, GameFolderOptions) {
    const fs::path dataGame = this->dir / "data" / "minecraft";
    // With no folder given, the game goes below the data path that SetUp chose.
    this->Start({});
    EXPECT_EQ(this->stand->MinecraftDir(), dataGame);
    EXPECT_TRUE(fs::is_directory(dataGame)) << "the default folder is made on first run";
    // The template keyword is needed because the call depends on the Side, and the compiler would
    // otherwise read the angle bracket as less-than.
    EXPECT_TRUE(this->Plugin().template CallStatic<bool>("IsMcpeInstalled").Value());
    // Removed so that the next start, which is told there is no game, can show that it does not
    // make the folder again.
    fs::remove(dataGame);
    this->Start({{}, true, {}});
    EXPECT_FALSE(fs::exists(dataGame)) << "no folder is made for a game that is not there";
    EXPECT_FALSE(this->Plugin().template CallStatic<bool>("IsMcpeInstalled").Value());
    this->Start({this->dir / "elsewhere", false, {}});
    EXPECT_FALSE(fs::exists(this->dir / "elsewhere")) << "a given folder is the game's to make";
}

TYPED_TEST_P(StandInContract, OpenContentImportsUnderTheFileNameAndReportsNothing) {
    auto opener = ClassHandle::Find(kOpener);
    ASSERT_TRUE(opener) << opener.Error();
    ObjectHandle activity = Activity();
    const std::string addon = this->addon.string();
    ASSERT_TRUE(opener.Value().CallStatic("OpenContent", {activity, addon}));
    ASSERT_TRUE(this->stand->WaitUntilIdle());
    EXPECT_EQ(addontest::FilesBelow(this->gameDir), TwoPacksFiles());
    EXPECT_TRUE(this->log->Contains("Minecraft: imported addon.mcaddon: Test (" + kBp +
                                    "), Test (" + kRp + ")"));
    // The same file again: the log now marks both packs as replaced.
    ASSERT_TRUE(opener.Value().CallStatic("OpenContent", {activity, addon}));
    ASSERT_TRUE(this->stand->WaitUntilIdle());
    EXPECT_TRUE(this->log->Contains("Minecraft: imported addon.mcaddon: Test (" + kBp +
                                    ", replaced), Test (" + kRp + ", replaced)"));
    EXPECT_EQ(this->stand->OpenContentCalls(), (std::vector<std::string>{addon, addon}));

    // The first argument has to be an activity, so neither a string nor the opener's own class
    // will do, and the path must not be null. These calls fail themselves, unlike the broken
    // archive below.
    EXPECT_FALSE(opener.Value().CallStatic("OpenContent", {addon, addon}));
    EXPECT_FALSE(opener.Value().CallStatic("OpenContent", {opener.Value(), addon}));
    EXPECT_FALSE(opener.Value().CallStatic("OpenContent", {activity, nullptr}));

    addontest::WriteFile(this->dir / "broken.mcaddon", "not an archive");
    // The call succeeds although the file is no archive: OpenContent gives the app no answer, so
    // the failure shows only in the log.
    ASSERT_TRUE(opener.Value().CallStatic("OpenContent",
                                          {activity, (this->dir / "broken.mcaddon").string()}));
    ASSERT_TRUE(this->stand->WaitUntilIdle());
    EXPECT_TRUE(this->LoggedStartingWith(
        "Minecraft: could not import broken.mcaddon: broken.mcaddon is not an add-on archive"));

    this->stand->SetNoMinecraft(true);
    ASSERT_TRUE(opener.Value().CallStatic("OpenContent", {activity, addon}));
    EXPECT_TRUE(this->log->Contains("ContentOpener: no app can open " + addon));
}

TYPED_TEST_P(StandInContract, AnswersWithoutAListenerAreLoggedNotLost) {
    ObjectHandle plugin = this->Plugin();
    // The import runs without any SetCallbacks before it; its outcome has nowhere to go and leaves
    // a line in the log.
    ASSERT_TRUE(plugin.CallStatic("ApplyMod", {this->addon.string(), "A", this->authority}));
    ASSERT_TRUE(this->stand->WaitUntilIdle());
    EXPECT_TRUE(this->log->Contains("PluginMinecraft: ApplyMod ended with no callbacks set"));

    auto callback = this->Callbacks(plugin);
    callback.reset();  // the app dropped its proxy; the plugin still holds the reference
    // The import is carried out as usual, and only the delivery of its answer fails. That failure
    // is logged and does not stop the plugin's thread, so WaitUntilIdle still returns.
    ASSERT_TRUE(plugin.CallStatic("ApplyMod", {this->addon.string(), "B", this->authority}));
    ASSERT_TRUE(this->stand->WaitUntilIdle());
    EXPECT_TRUE(this->log->Contains(
        "PluginMinecraft: callback failed: com.mcpe.mcplugin.McPluginCallback.onSuccess: the proxy "
        "is gone"));
}

TYPED_TEST_P(StandInContract, ShutdownDropsQueuedAnswersAndLaterCallsFail) {
    ObjectHandle plugin = this->Plugin();
    auto callback = this->Callbacks(plugin);
    ObjectHandle activity = Activity();
    // Twenty jobs, S0 to S19, are queued and the bridge is ended without waiting. How many finish
    // by then depends on timing, so the checks below do not rely on a number of answers.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(plugin.CallStatic(
            "ApplyMod", {this->addon.string(), 'S' + std::to_string(i), this->authority}));
    }
    this->stand.reset();
    EXPECT_EQ(engine::ExternalWork::Pending(), 0) << "dropped answers release their work";
    EXPECT_FALSE(bridge::GetBackend());
    // The handle is older than the shutdown and still in the test's hands; using it must give an
    // error that names the cause.
    auto late = plugin.CallStatic("ApplyMod", {this->addon.string(), "late", this->authority});
    ASSERT_FALSE(late);
    EXPECT_NE(late.Error().find("the plugin has shut down"), std::string::npos) << late.Error();
}

// Googletest compares this list with the tests defined above and stops at start-up if they differ,
// so a new or renamed test has to be changed here too.
REGISTER_TYPED_TEST_SUITE_P(
    StandInContract, ApplyModImportsAndAnswersOnThePluginsOwnThread,
    ApplyModReportsEachFailureThroughOnError, ArchivesThatAreNotAddOnsAreRefusedWithTheReason,
    EachLimitHoldsAtItsEdgeAndRefusesPastIt, FreeSpaceHoldsAtItsEdgeAndRefusesPastIt,
    EveryFormOfAddOnImportsAllOrNothing, NamesThatLeaveThePackFolderAreRefused,
    ApplyModReportsTooLittleFreeSpace, TheGameFolderIsSweptAtStart, TheGameShowsEachOutcome,
    AnImportReplacesTheEarlierOneOnlyWhenComplete, CallsBeforeInitAndMalformedCallsFail,
    QueriesAnswerFromTheGameFolderAndTheAppList, GameFolderOptions,
    OpenContentImportsUnderTheFileNameAndReportsNothing, AnswersWithoutAListenerAreLoggedNotLost,
    ShutdownDropsQueuedAnswersAndLaterCallsFail);

}  // namespace standintest

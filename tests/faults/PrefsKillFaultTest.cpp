#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FaultTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTrials = 200;

// Large enough that a kill often lands inside the write itself, and derived from the counter, so
// a file mixing two saves shows.
std::string Payload(std::uint32_t counter) {
    std::string unit = std::to_string(counter) + ";";
    std::string text;
    while (text.size() < 48 * 1024)
        text += unit;
    return text;
}

void Put(engine::PlayerPrefs& prefs, std::uint32_t counter) {
    prefs.SetString("counter", std::to_string(counter));
    prefs.SetString("payload", Payload(counter));
}

// The child: saves counter, counter + 1, ... until it is killed, and after each save writes the
// counter it saved to `report`. A first value of 0 says the loop is about to begin.
[[noreturn]] void SaveForever(const std::string& path, std::uint32_t counter, int report) {
    engine::PlayerPrefs prefs(path);
    prefs.SetString("kept", "a value no save changes");
    std::uint32_t ready = 0;
    (void)!::write(report, &ready, sizeof ready);
    for (;; ++counter) {
        Put(prefs, counter);
        if (prefs.Save())
            (void)!::write(report, &counter, sizeof counter);
    }
}

int CountTempFiles(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().starts_with("prefs.json.tmp-");
    return count;
}

// Kills a process that saves the prefs in a loop at a random moment, over and over. The file must
// then load without complaint and hold either the last save the child finished (old) or the one
// it was making (new), never a mixture and never nothing.
TEST(FaultPrefsKill, AKilledSaveLeavesTheOldOrTheNewValueInFull) {
    storage_test::TempDir dir;
    const std::string path = (dir / "prefs.json").string();

    // The kill delays spread over a few saves, however fast the disk is here.
    std::uint32_t committed = 1;
    auto started = std::chrono::steady_clock::now();
    {
        engine::PlayerPrefs prefs(path);
        prefs.SetString("kept", "a value no save changes");
        for (int i = 0; i < 20; ++i) {
            Put(prefs, committed);
            ASSERT_TRUE(prefs.Save());
        }
    }
    const auto saveTime = (std::chrono::steady_clock::now() - started) / 20;
    const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, std::max<long>(1, maxDelay.count()));
    int oldValues = 0, newValues = 0, killsMidWrite = 0;
    std::uint64_t savesFinished = 0;

    for (int trial = 0; trial < kTrials; ++trial) {
        const std::uint32_t first = committed + 1;
        const auto killed = faulttest::KillWhileWorking<std::uint32_t>(
            [&](int report) { SaveForever(path, first, report); },
            std::chrono::microseconds(delay(random)));
        ASSERT_EQ(killed.error, "") << "trial " << trial;
        const std::vector<std::uint32_t>& reports = killed.reports;
        ASSERT_EQ(reports.front(), 0u) << "the ready mark comes first";

        const std::uint32_t old = reports.size() > 1 ? reports.back() : committed;
        savesFinished += reports.size() - 1;
        const int leftByKill = CountTempFiles(dir.Path());
        engine::ScopedLogCapture log;
        engine::PlayerPrefs loaded(path);
        loaded.Load();
        ASSERT_EQ(CountTempFiles(dir.Path()), 0)
            << "trial " << trial << ": the load sweeps the temporary file a kill left";
        const std::string counterText = loaded.GetString("counter");
        const std::uint32_t counter =
            static_cast<std::uint32_t>(std::strtoul(counterText.c_str(), nullptr, 10));
        const bool whole = log->Lines().empty() && fs::exists(path) &&
                           loaded.GetString("payload") == Payload(counter) &&
                           loaded.GetString("kept") == "a value no save changes";
        ASSERT_TRUE(whole) << "trial " << trial << ": the file is damaged or was moved aside";
        ASSERT_TRUE(counter == old || counter == old + 1)
            << "trial " << trial << ": holds " << counter << ", the last finished save was " << old;
        (counter == old ? oldValues : newValues)++;
        committed = counter;
        // A temporary file left behind means the kill struck inside a save, before its rename:
        // the very moment the save must survive, and then the file holds the old value.
        if (leftByKill > 0) {
            ++killsMidWrite;
            ASSERT_EQ(counter, old)
                << "trial " << trial << ": killed mid-write, yet not the old value";
        }
    }

    std::printf(
        "[ FAULT    ] prefs killed while saving: %d trials, %d old value, %d new value, 0 damaged; "
        "%llu saves finished in all, %d kills inside a save's write, each temporary file left "
        "swept by the next load; kill delay 0-%lld us, "
        "seed %u\n",
        kTrials, oldValues, newValues, static_cast<unsigned long long>(savesFinished),
        killsMidWrite, static_cast<long long>(maxDelay.count()), seed);
    // Kills that all miss the saves would prove nothing. About a quarter of them land inside a
    // write here (42 to 71 of 200 in three runs), so none in 200 means the kills went astray.
    EXPECT_GT(killsMidWrite, 0) << "no kill landed inside a save";
}

}  // namespace

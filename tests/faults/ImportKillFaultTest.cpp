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
#include "backends/desktop/AddonFiles.h"
#include "backends/desktop/GameStandIn.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;
using addontest::Entry;

constexpr int kTrials = 100;
constexpr int kFilesPerPack = 40;

// Two packs of many files, every file saying which version it belongs to, so a pack or a game
// that mixes two imports shows.
std::vector<Entry> Version(int version) {
    std::vector<Entry> entries = {
        {"BP/manifest.json", addontest::Manifest("data", addontest::kBpUuid)},
        {"RP/manifest.json", addontest::Manifest("resources", addontest::kRpUuid)}};
    const std::string marker = 'v' + std::to_string(version) + std::string(16 * 1024, '.');
    for (const char* pack : {"BP", "RP"}) {
        for (int i = 0; i < kFilesPerPack; ++i)
            entries.push_back({std::string(pack) + "/f" + std::to_string(i), marker});
    }
    return entries;
}

// The version every file of the game's two packs holds, or -1 if they disagree or any is missing.
int GameVersion(const fs::path& game) {
    int version = -2;
    for (const char* kind : {"behavior_packs", "resource_packs"}) {
        const fs::path pack =
            game / kind / (kind[0] == 'b' ? addontest::kBpUuid : addontest::kRpUuid);
        for (int i = 0; i < kFilesPerPack; ++i) {
            const std::string text = addontest::ReadFile(pack / ('f' + std::to_string(i)));
            const int seen = text.size() > 1 && text[0] == 'v' ? text[1] - '0' : -1;
            if (seen < 0 || (version != -2 && seen != version))
                return -1;
            version = seen;
        }
    }
    return version;
}

// The child: imports version 0, 1, 0, 1, ... until it is killed, and after each import writes
// the version it finished to `report`. A first value of 9 says the loop is about to begin.
[[noreturn]] void ImportForever(const fs::path& game, const fs::path& archives, int report) {
    desktop::GameStandIn stand(game, false);
    std::uint8_t ready = 9;
    (void)!::write(report, &ready, 1);
    for (std::uint8_t version = 1;; version ^= 1) {
        if (stand.Import(archives / ('v' + std::to_string(version) + ".mcaddon"), ""))
            (void)!::write(report, &version, 1);
    }
}

// Kills a process that imports an add-on in a loop at a random moment, over and over. After the
// sweep at the next start, the game holds the packs of the last finished import or of the one
// cut short, in full and both of the same version, and nothing of ours is left over.
TEST(FaultImportKill, AKilledImportLeavesTheOldOrTheNewPacksAfterTheSweep) {
    storage_test::TempDir dir;
    const fs::path game = dir / "game";
    fs::create_directories(game);
    for (int version : {0, 1})
        addontest::WriteZip(dir / ('v' + std::to_string(version) + ".mcaddon"), Version(version));

    desktop::GameStandIn stand(game, false);
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(stand.Import(dir / "v0.mcaddon", ""));
    const auto importTime = (std::chrono::steady_clock::now() - started) / 10;
    const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(importTime * 3);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, std::max<long>(1, maxDelay.count()));
    int last = 0, oldVersion = 0, newVersion = 0, swept = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const auto killed = faulttest::KillWhileWorking<std::uint8_t>(
            [&](int report) { ImportForever(game, dir.Path(), report); },
            std::chrono::microseconds(delay(random)));
        ASSERT_EQ(killed.error, "") << "trial " << trial;
        const std::vector<std::uint8_t>& reports = killed.reports;
        const int finished = reports.size() > 1 ? reports.back() : last;

        desktop::GameStandIn next(game, false);
        swept += next.SweepLeftovers();
        const int version = GameVersion(game);
        ASSERT_TRUE(version == finished || version == (finished ^ 1))
            << "trial " << trial << ": the packs hold version " << version << ", the last import "
            << "finished was " << finished;
        for (const auto& entry : fs::directory_iterator(game)) {
            const std::string name = entry.path().filename().string();
            ASSERT_TRUE(name == "behavior_packs" || name == "resource_packs")
                << "trial " << trial << ": " << name << " is left over";
        }
        (version == finished ? oldVersion : newVersion)++;
        last = version;
    }
    std::printf(
        "[ FAULT    ] import killed: %d trials, %d old packs, %d new packs, 0 mixed; %d leftovers "
        "swept; kill delay 0-%lld us, seed %u\n",
        kTrials, oldVersion, newVersion, swept, static_cast<long long>(maxDelay.count()), seed);
    EXPECT_GT(swept, 0) << "some kills landed inside an import";
}

}  // namespace

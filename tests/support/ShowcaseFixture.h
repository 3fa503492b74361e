#pragma once

// The tests' own showcase (tests/data/showcase-fixture, built into the build folder with its
// add-on packed): its names, archive and pack uuids, so no test names a shipped showcase.

#include <filesystem>

namespace testsupport {

inline const std::filesystem::path kFixtureShowcase = ADDON_FIXTURE_DIR;
inline constexpr const char* kFixtureArchiveName = "mossy-burrows.mcaddon";
inline const std::filesystem::path kFixtureArchive = kFixtureShowcase / kFixtureArchiveName;
// What the add-on's packs call themselves in each language.
inline constexpr const char* kFixtureTitleEn = "Mossy Burrows";
inline constexpr const char* kFixtureTitleRu = "Мшистые норы";
// The game keeps each pack under its kind and the uuid of its manifest.
inline const std::filesystem::path kFixtureBehaviourPack =
    std::filesystem::path("behavior_packs") / "5d0c4f7e-2b9a-4e61-8c3d-9a7f1e2b6c40";
inline const std::filesystem::path kFixtureResourcePack =
    std::filesystem::path("resource_packs") / "a4c29e17-830b-4f5d-9e6a-c1b7d2f40538";

}  // namespace testsupport

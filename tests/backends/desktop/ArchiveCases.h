#pragma once

// The archives the game stand-ins must refuse, and why: one table, read by the C++ archive's own
// tests and, through the plugin's answer, by the stand-in contract for both stand-ins.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AddonFiles.h"
#include "backends/desktop/AddonLimits.h"

namespace addontest {

struct RefusedArchive {
    std::string file;    // its name in the folder it was written to
    std::string reason;  // a part of the refusal's text
};

// Writes into `dir` one archive (or file, folder, FIFO) per way of not being a readable add-on
// within the default limits.
inline std::vector<RefusedArchive> WriteRefusedArchives(const std::filesystem::path& dir) {
    WriteZip(dir / "valid.mcaddon", TwoPacks());
    const std::string valid = ReadFile(dir / "valid.mcaddon");
    WriteFile(dir / "text.mcaddon", "just some text, no archive at all");
    WriteFile(dir / "empty.mcaddon", "");
    WriteFile(dir / "truncated.mcaddon", valid.substr(0, valid.size() / 2));
    std::filesystem::create_directory(dir / "folder.mcaddon");
    if (::mkfifo((dir / "fifo.mcaddon").c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");

    const std::string bp = "BP/manifest.json";
    auto withManifest = [&](const char* file, const std::string& manifest) {
        WriteZip(dir / file, {{bp, manifest}});
    };
    WriteZip(dir / "nomanifest.mcaddon", {{"BP/readme.txt", "x"}});
    withManifest("notjson.mcaddon", "{ not json");
    std::string signedEscape = Manifest("data");
    signedEscape.insert(1, R"("note": "\u+041",)");
    withManifest("signedescape.mcaddon", signedEscape);
    withManifest("nomodules.mcaddon",
                 R"({"header": {"uuid": ")" + std::string(kBpUuid) + R"("}, "modules": []})");
    withManifest("nouuid.mcaddon", R"({"header": {}, "modules": [{"type": "data"}]})");
    withManifest("baduuid.mcaddon", Manifest("data", "0c1a7e3d-5b2f-4c8e-9d6a-1f2e3d4c5b6"));
    withManifest("badtype.mcaddon", Manifest("mystery"));
    std::string deep = Manifest("data");
    deep.insert(1, R"("deep": )" + std::string(40, '[') + std::string(40, ']') + ",");
    withManifest("deepmanifest.mcaddon", deep);
    std::string large = Manifest("data");
    large.insert(1, std::string(70 * 1024, ' '));
    withManifest("largemanifest.mcaddon", large);
    // libzip won't write two entries of one name: rename the second in the bytes, both copies.
    WriteZip(dir / "twice.mcaddon",
             {{"BP/manifest.json", Manifest("data")}, {"BP/manifesX.json", Manifest("data")}});
    std::string twice = ReadFile(dir / "twice.mcaddon");
    for (size_t at; (at = twice.find("manifesX")) != std::string::npos;)
        twice[at + 7] = 't';
    WriteFile(dir / "twice.mcaddon", twice);
    WriteZip(dir / "sameuuid.mcaddon", {{"BP/manifest.json", Manifest("data", kBpUuid)},
                                        {"RP/manifest.json", Manifest("resources", kBpUuid)}});

    const std::vector<Entry> pack = {{bp, Manifest("data")}};
    auto withEntry = [&](const char* file, const std::string& name) {
        std::vector<Entry> entries = pack;
        entries.push_back({name, "x"});
        WriteZip(dir / file, entries);
    };
    withEntry("parent.mcaddon", "../evil");
    withEntry("deep.mcaddon", "BP/../../evil");
    withEntry("absolute.mcaddon", "/tmp/evil");
    withEntry("longname.mcaddon", "BP/" + std::string(200, 'a') + "/" + std::string(200, 'b') +
                                      "/" + std::string(200, 'c'));
    withEntry("longpart.mcaddon", "BP/" + std::string(256, 'a'));
    // Its 64th byte, where a message cuts it, is inside a two-byte character.
    std::string cut = "BP/" + std::string(60, 'a');
    for (int i = 0; i < 100; ++i)
        cut += "é";
    withEntry("cutname.mcaddon", cut);
    std::string nested = "BP";
    for (int i = 0; i < 32; ++i)
        nested += "/d";
    withEntry("nested.mcaddon", nested);

    return {
        {"missing.mcaddon", "cannot read"},
        {"folder.mcaddon", "not a file"},
        {"fifo.mcaddon", "not a file"},
        {"text.mcaddon", "text.mcaddon is not an add-on archive"},
        {"empty.mcaddon", "is not an add-on archive"},
        {"truncated.mcaddon", "is not an add-on archive"},
        {"nomanifest.mcaddon", "no pack manifest"},
        {"notjson.mcaddon", "BP/manifest.json is not a pack manifest"},
        {"signedescape.mcaddon", "BP/manifest.json is not a pack manifest"},
        {"nomodules.mcaddon", "BP/manifest.json is not a pack manifest: no modules"},
        {"nouuid.mcaddon", "BP/manifest.json is not a pack manifest: header.uuid is not a UUID"},
        {"baduuid.mcaddon", "header.uuid is not a UUID"},
        {"badtype.mcaddon", "unknown pack type \"mystery\""},
        {"deepmanifest.mcaddon", "nested deeper than 16 levels"},
        {"largemanifest.mcaddon", "BP/manifest.json is larger than 65536 bytes"},
        // libzip reports it as an existing file; the stand-in must say what is wrong.
        {"twice.mcaddon", "twice.mcaddon is not an add-on archive: two entries have one name"},
        {"sameuuid.mcaddon", std::string("two packs have the uuid ") + kBpUuid},
        {"parent.mcaddon", "\"../evil\" would leave the target folder"},
        {"deep.mcaddon", "\"BP/../../evil\" would leave the target folder"},
        {"absolute.mcaddon", "\"/tmp/evil\" would leave the target folder"},
        {"longname.mcaddon", "has a name longer than 512 bytes"},
        {"longpart.mcaddon", "has a name part longer than 255 bytes"},
        {"cutname.mcaddon",
         "entry \"BP/" + std::string(60, 'a') + "…\" has a name part longer than 255 bytes"},
        {"nested.mcaddon", "is nested deeper than 32 folders"},
    };
}

// One bound, lowered so a small archive reaches it; the same archive is within the defaults.
struct LimitCase {
    const char* name;  // the archive is "<name>.mcaddon"
    std::vector<Entry> entries;
    std::function<void(desktop::AddonLimits&)> lower;
    std::string reason;
};

inline std::vector<LimitCase> LimitCases() {
    const Entry bp{"BP/manifest.json", Manifest("data")};
    std::vector<Entry> commented = {bp,
                                    {"BP/a", "a", false, 0, std::string(3000, 'c')},
                                    {"BP/b", "b", false, 0, std::string(3000, 'c')}};
    std::vector<Entry> smallBombs = {bp};
    // Each under the ratio's floor, together over it.
    for (int i = 0; i < 15; ++i)
        smallBombs.push_back({"BP/zeros" + std::to_string(i), "", true, 60 * 1024});
    using desktop::AddonLimits;
    return {
        {"archive size", TwoPacks(), [](AddonLimits& l) { l.archiveBytes = 300; },
         "is larger than 300 bytes"},
        {"entries", TwoPacks(), [](AddonLimits& l) { l.entries = 3; }, "has more than 3 entries"},
        {"central directory", commented, [](AddonLimits& l) { l.centralDirectoryBytes = 4096; },
         "central directory is larger than 4096 bytes"},
        {"entry ratio",
         {bp, {"BP/zeros", "", true, 100 * 1024}},
         [](AddonLimits& l) { l.ratioFloorBytes = 1024; },
         "BP/zeros inflates 102400 bytes from"},
        {"archive ratio", smallBombs, [](AddonLimits& l) { l.ratioFloorBytes = 64 * 1024; },
         "archive ratio.mcaddon unpacks to"},
        {"unpacked total",
         {bp, {"BP/a", std::string(6000, 'a')}, {"BP/b", std::string(6000, 'b')}},
         [](AddonLimits& l) { l.unpackedBytes = 10000; },
         "bytes, more than 10000"},
        {"packs", TwoPacks(), [](AddonLimits& l) { l.packs = 1; }, "has more than 1 packs"},
        {"manifest size", TwoPacks(), [](AddonLimits& l) { l.manifestBytes = 100; },
         "BP/manifest.json is larger than 100 bytes"},
        {"manifest depth", TwoPacks(), [](AddonLimits& l) { l.manifestDepth = 1; },
         "BP/manifest.json is not a pack manifest: nested deeper than 1 levels"},
    };
}

// An entry whose headers declare another size than it inflates to: what an archive declares is
// not what decides how much is inflated.
struct DeclaredSizeCase {
    const char* name;  // the archive is "<name>.mcaddon"
    std::vector<Entry> entries;
    const char* patched;  // the entry whose declared size is rewritten
    std::uint32_t declared;
    bool opens;  // the archive opens, and only unpacking it finds the lie
    const char* reason;
};

inline std::vector<DeclaredSizeCase> DeclaredSizeCases() {
    std::string padded = Manifest("data");
    padded.insert(1, std::string(1024 * 1024, ' '));
    return {
        {"entry",
         {{"BP/manifest.json", Manifest("data")}, {"BP/zeros", "", true, 8 << 20}},
         "BP/zeros",
         4096,
         true,
         "BP/zeros inflates past its declared size of 4096 bytes"},
        {"shorter",
         {{"BP/manifest.json", Manifest("data")}, {"BP/zeros", "", true, 4096}},
         "BP/zeros",
         5000,
         true,
         "BP/zeros is shorter than its declared size"},
        {"manifest",
         {{"BP/manifest.json", padded, true}},
         "BP/manifest.json",
         300,
         false,
         "BP/manifest.json inflates past its declared size of 300 bytes"},
    };
}

inline void WriteDeclaredSizeArchive(const std::filesystem::path& path, const DeclaredSizeCase& c) {
    WriteZip(path, c.entries);
    std::string bytes = ReadFile(path);
    PatchDeclaredSize(bytes, c.patched, c.declared);
    WriteFile(path, bytes);
}

inline std::string Little(std::uint64_t value, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// A valid add-on whose 64-bit end record announces 2^40 entries: the zip reader would make room
// for them all, so the count is read first.
inline void WriteHugeDirectoryArchive(const std::filesystem::path& path) {
    WriteZip(path, TwoPacks());
    std::string bytes = ReadFile(path);
    const size_t end = bytes.rfind("PK\5\6");
    if (end == std::string::npos)
        throw std::runtime_error("no end record");
    const std::uint64_t entries = std::uint64_t(1) << 40;
    std::string record = "PK\6\6" + Little(44, 8) + Little(45, 2) + Little(45, 2) + Little(0, 4) +
                         Little(0, 4) + Little(entries, 8) + Little(entries, 8) + Little(1000, 8) +
                         Little(0, 8);
    std::string locator = "PK\6\7" + Little(0, 4) + Little(end, 8) + Little(1, 4);
    bytes.insert(end, record + locator);
    WriteFile(path, bytes);
}

// Bytes that look like an end record, in a stored file near the end: no reason to refuse.
inline std::vector<Entry> EndRecordLookalike() {
    std::vector<Entry> entries = TwoPacks();
    entries.push_back({"RP/data.bin", std::string("PK\5\6") + std::string(18, '\xff')});
    return entries;
}

}  // namespace addontest

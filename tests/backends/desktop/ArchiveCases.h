#pragma once

// The archives the game stand-ins must refuse, and why: one table, read by the C++ archive's own
// tests and, through the plugin's answer, by the stand-in contract for both stand-ins.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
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
        {"twice.mcaddon",
         "twice.mcaddon is not an add-on archive: two entries have the name \"BP/manifest.json\""},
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

// A bound and an archive that reaches it: set to the archive's own measure of that bound, the
// archive opens; one below, it is refused for that bound alone. Bounds a small archive can't
// reach otherwise are lowered first.
struct LimitCase {
    const char* name;  // the archive is "<name>.mcaddon"
    std::function<void(const std::filesystem::path&)> write;
    std::function<void(desktop::AddonLimits&, std::uint64_t)> set;
    std::function<std::uint64_t(const std::filesystem::path&)> measure;
    std::string reason;
    std::function<void(desktop::AddonLimits&)> lower = [](desktop::AddonLimits&) {};
};

// What the zip library reads of an archive, for the measures of the limits.
struct ZipFacts {
    std::uint64_t entries = 0, unpacked = 0, directoryBytes = 0, largestEntry = 0;
    std::uint64_t largestEntryPacked = 0;
};

inline ZipFacts FactsOf(const std::filesystem::path& path) {
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!zip)
        throw std::runtime_error("FactsOf: cannot open " + path.string());
    ZipFacts facts;
    facts.entries = static_cast<std::uint64_t>(zip_get_num_entries(zip, 0));
    for (std::uint64_t i = 0; i < facts.entries; ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, i, 0, &stat);
        facts.unpacked += stat.size;
        if (stat.size > facts.largestEntry) {
            facts.largestEntry = stat.size;
            facts.largestEntryPacked = stat.comp_size;
        }
    }
    zip_discard(zip);
    const std::string bytes = ReadFile(path);
    const size_t end = bytes.rfind("PK\5\6");
    for (int i = 0; i < 4; ++i)
        facts.directoryBytes |= std::uint64_t(static_cast<unsigned char>(bytes[end + 12 + i]))
                                << (8 * i);
    return facts;
}

inline std::uint64_t Ceil(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

// An add-on of a behaviour pack folder and a resource pack archive beside it.
inline void WriteMixedPacks(const std::filesystem::path& path) {
    const std::filesystem::path inner = path.string() + ".inner";
    WriteZip(inner, {{"manifest.json", Manifest("resources", kRpUuid)},
                     {"texts/en_US.lang", "pack.name=Glow"}});
    WriteZip(path, {{"BP/manifest.json", Manifest("data", kBpUuid)},
                    {"RP.mcpack", ReadFile(inner), true}});
}

inline std::vector<LimitCase> LimitCases() {
    using desktop::AddonLimits;
    namespace fs = std::filesystem;
    auto zip = [](std::vector<Entry> entries) {
        return [entries](const fs::path& path) { WriteZip(path, entries); };
    };
    const Entry bp{"BP/manifest.json", Manifest("data")};
    std::vector<Entry> commented = {bp,
                                    {"BP/a", "a", false, 0, std::string(3000, 'c')},
                                    {"BP/b", "b", false, 0, std::string(3000, 'c')}};
    std::vector<Entry> smallBombs = {bp};
    // Each under the ratio's floor, together over it.
    for (int i = 0; i < 15; ++i)
        smallBombs.push_back({"BP/zeros" + std::to_string(i), "", true, 60 * 1024});
    const std::vector<Entry> bomb = {bp, {"BP/zeros", "", true, 100 * 1024}};
    const std::string longName = "BP/" + std::string(200, 'a') + "/" + std::string(200, 'b');
    std::string deep = "BP";
    for (int i = 0; i < 9; ++i)
        deep += "/d";
    auto facts = [](auto field) {
        return [field](const fs::path& path) { return FactsOf(path).*field; };
    };
    auto fixed = [](std::uint64_t value) { return [value](const fs::path&) { return value; }; };
    // The mixed add-on's measures count the pack archive's entries and sizes with the outer's.
    auto mixed = [](auto field) {
        return [field](const fs::path& path) {
            return FactsOf(path).*field + FactsOf(path.string() + ".inner").*field;
        };
    };
    return {
        {"archive size", zip(TwoPacks()), [](AddonLimits& l, auto v) { l.archiveBytes = v; },
         [](const fs::path& path) { return std::uint64_t(std::filesystem::file_size(path)); },
         "is larger than"},
        {"entries", zip(TwoPacks()), [](AddonLimits& l, auto v) { l.entries = v; },
         facts(&ZipFacts::entries), "has more than 3 entries"},
        {"central directory", zip(commented),
         [](AddonLimits& l, auto v) { l.centralDirectoryBytes = v; },
         facts(&ZipFacts::directoryBytes), "central directory is larger than"},
        {"name", zip({bp, {longName, "x"}}), [](AddonLimits& l, auto v) { l.nameBytes = v; },
         fixed(longName.size()), "has a name longer than 403 bytes"},
        // At the default bound of 255 and one past it.
        {"name part", zip({bp, {"BP/" + std::string(255, 'p'), "x"}}),
         [](AddonLimits& l, auto v) { l.namePartBytes = v; }, fixed(255),
         "has a name part longer than 254 bytes"},
        {"name parts", zip({bp, {deep, "x"}}), [](AddonLimits& l, auto v) { l.nameParts = v; },
         fixed(10), "is nested deeper than 9 folders"},
        {"entry ratio", zip(bomb), [](AddonLimits& l, auto v) { l.inflateRatio = v; },
         [](const fs::path& path) {
             const ZipFacts f = FactsOf(path);
             return Ceil(f.largestEntry, f.largestEntryPacked);
         },
         "BP/zeros inflates 102400 bytes from", [](AddonLimits& l) { l.ratioFloorBytes = 1024; }},
        // The entry's ratio is over the bound, the archive's under it: only the floor decides.
        {"ratio floor", zip(bomb), [](AddonLimits& l, auto v) { l.ratioFloorBytes = v; },
         fixed(100 * 1024), "BP/zeros inflates 102400 bytes from",
         [](AddonLimits& l) { l.inflateRatio = 400; }},
        {"archive ratio", zip(smallBombs), [](AddonLimits& l, auto v) { l.inflateRatio = v; },
         [](const fs::path& path) {
             return Ceil(FactsOf(path).unpacked, std::filesystem::file_size(path));
         },
         "archive ratio.mcaddon unpacks to", [](AddonLimits& l) { l.ratioFloorBytes = 64 * 1024; }},
        {"unpacked total",
         zip({bp, {"BP/a", std::string(6000, 'a')}, {"BP/b", std::string(6000, 'b')}}),
         [](AddonLimits& l, auto v) { l.unpackedBytes = v; }, facts(&ZipFacts::unpacked),
         "bytes, more than"},
        {"packs", zip(TwoPacks()), [](AddonLimits& l, auto v) { l.packs = v; }, fixed(2),
         "has more than 1 packs"},
        {"manifest size", zip(TwoPacks()), [](AddonLimits& l, auto v) { l.manifestBytes = v; },
         fixed(Manifest("resources", kRpUuid).size()), "RP/manifest.json is larger than"},
        // Its deepest value, modules[0].version, is four levels in.
        {"manifest depth", zip(TwoPacks()),
         [](AddonLimits& l, auto v) { l.manifestDepth = int(v); }, fixed(4),
         "BP/manifest.json is not a pack manifest: nested deeper than 3 levels"},
        // A pack archive's entries, sizes and packs count with the add-on's own.
        {"entries with a pack archive", WriteMixedPacks,
         [](AddonLimits& l, auto v) { l.entries = v; }, mixed(&ZipFacts::entries),
         "entries with a pack archive.mcaddon: RP.mcpack has more than 3 entries"},
        {"unpacked with a pack archive", WriteMixedPacks,
         [](AddonLimits& l, auto v) { l.unpackedBytes = v; }, mixed(&ZipFacts::unpacked),
         "unpacked with a pack archive.mcaddon: RP.mcpack unpacks to"},
        {"directory with a pack archive", WriteMixedPacks,
         [](AddonLimits& l, auto v) { l.centralDirectoryBytes = v; },
         mixed(&ZipFacts::directoryBytes), "RP.mcpack's central directory is larger than"},
        {"packs with a pack archive", WriteMixedPacks, [](AddonLimits& l, auto v) { l.packs = v; },
         fixed(2), "packs with a pack archive.mcaddon: RP.mcpack has more than 1 packs"},
    };
}

// Names that would write outside `<game>/<kind>/<uuid>/`, each in an archive of its own whose
// pack is otherwise sound; `outside` is a folder no entry may reach.
inline std::vector<RefusedArchive> WriteHostileArchives(const std::filesystem::path& dir,
                                                        const std::filesystem::path& outside) {
    const std::string target = (outside / "evil").string();
    const std::vector<std::string> names = {
        "BP//" + target,
        "BP/./" + target.substr(1),
        "./BP/x",
        "BP//x",
        "BP/x/.",
        "BP/./x",
        "BP/x//",
        "BP\\..\\..\\evil",
        "C:/evil",
        "BP/C:evil",
        "BP/a\x01"
        "b",
        "BP/a\x7f",
        "../evil",
        "BP/../../evil",
        target,
        "BP/x/..",
    };
    std::vector<RefusedArchive> cases;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string file = "hostile" + std::to_string(i) + ".mcaddon";
        // The zip library won't write a control byte in a name: it goes into the bytes after.
        std::string written = names[i];
        std::replace_if(
            written.begin(), written.end(),
            [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '#');
        WriteZip(dir / file, {{"BP/manifest.json", Manifest("data")}, {written, "evil"}});
        std::string bytes = ReadFile(dir / file);
        for (size_t at; written != names[i] && (at = bytes.find(written)) != std::string::npos;)
            bytes.replace(at, written.size(), names[i]);
        WriteFile(dir / file, bytes);
        cases.push_back({file, "would leave the target folder"});
    }
    // The same inside a pack archive.
    WriteZip(dir / "hostile-inner.mcpack",
             {{"manifest.json", Manifest("resources", kRpUuid)}, {"/" + target.substr(1), "evil"}});
    WriteZip(dir / "hostile-nested.mcaddon",
             {{"BP/manifest.json", Manifest("data")},
              {"RP.mcpack", ReadFile(dir / "hostile-inner.mcpack")}});
    cases.push_back({"hostile-nested.mcaddon", "hostile-nested.mcaddon: RP.mcpack: entry \"/"});
    return cases;
}

// Add-ons in every form real ones ship in, made by scripts/make_real_addons.py into `dir`. One
// that imports leaves the game folder as `<file stem>.expected/` is; a refused one leaves none.
struct AddonForm {
    std::string file;
    std::string reason;  // empty: it imports
};

inline std::vector<AddonForm> WriteAddonForms(const std::filesystem::path& dir) {
    const std::string command =
        "python3 '" ADDON_SOURCE_DIR "/scripts/make_real_addons.py' '" + dir.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("make_real_addons.py failed");
    return {
        {"folders.mcaddon", ""},
        {"nested.mcaddon", ""},
        {"mixed.mcaddon", ""},
        {"hd.mcpack", ""},
        {"zip64.mcaddon", ""},
        {"streamed.mcaddon", ""},
        {"format3.mcaddon", ""},
        {"cp866.mcaddon", ""},
        {"mac.mcaddon", ""},
        {"mixed-broken.mcaddon",
         "mixed-broken.mcaddon: RP.mcpack: manifest.json is not a pack manifest"},
        {"twice-nested.mcaddon",
         "twice-nested.mcaddon: outer.mcpack holds pack archives of its own; packs nested more "
         "than one level deep are not supported"},
        {"encrypted.mcaddon", "is encrypted; encrypted entries are not supported"},
        {"bzip2.mcaddon", "is compressed with bzip2, which is not supported"},
    };
}

// Every folder and file below `folder`, hidden ones too, each file with its size and a hash of
// its bytes: what the game holds, to compare as a whole (and to show a difference briefly).
inline std::map<std::string, std::string> TreeOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> tree;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        const std::string name = std::filesystem::relative(it->path(), folder).generic_string();
        if (it->is_directory()) {
            tree[name] = "folder";
            continue;
        }
        const std::string bytes = ReadFile(it->path());
        std::uint64_t hash = 1469598103934665603u;
        for (unsigned char c : bytes)
            hash = (hash ^ c) * 1099511628211u;
        tree[name] = std::to_string(bytes.size()) + " bytes, " + std::to_string(hash);
    }
    return tree;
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

// The game stand-in's archive check and unpack on arbitrary bytes, with the default limits. The
// first byte picks what the rest is: even, a whole archive file; odd, the text of a pack
// manifest, put into an archive of its own (a second part after two NUL bytes becomes the pack's
// texts/en_US.lang), so the manifest reader is reached past the zip container.
// What must hold: an archive that opens unpacks, whether it ends well or not, only inside the
// folder of one of its packs (`<kind>/<uuid>/`), and nothing beside the target folder but the
// copies of its pack archives; a complete unpack makes no more files than it has entries and no
// more bytes than it declares; a manifest archive opens exactly when the
// manifest parses on its own, with a lower-case uuid and a known kind.

#include <dlfcn.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "backends/desktop/AddonArchive.h"

namespace {

namespace fs = std::filesystem;
using desktop::AddonArchive;

// Every file and folder the importer makes passes here: it must lie below this folder.
fs::path g_allowed;

void CheckMade(const char* path) {
    if (g_allowed.empty())
        return;
    const auto relative = fs::path(path).lexically_normal().lexically_relative(g_allowed);
    fuzz::Check(!relative.empty() && *relative.begin() != "..",
                "no file or folder is made outside the fuzz folder");
}

}  // namespace

// What the importer calls to make files and folders, seen before the C library does it.
extern "C" {
FILE* fopen(const char* path, const char* mode) {
    using Open = FILE* (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen"));
    if (std::strchr(mode, 'w') || std::strchr(mode, 'a'))
        CheckMade(path);
    return real(path, mode);
}
int mkdir(const char* path, mode_t mode) {
    using Make = int (*)(const char*, mode_t);
    static const auto real = reinterpret_cast<Make>(dlsym(RTLD_NEXT, "mkdir"));
    CheckMade(path);
    return real(path, mode);
}
}

namespace {

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fuzz::Check(static_cast<bool>(out), "the input can be written");
}

void WriteManifestArchive(const fs::path& path, std::string_view manifest, std::string_view lang) {
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    fuzz::Check(zip != nullptr, "an archive can be made");
    auto add = [&](const char* name, std::string_view data) {
        zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
        fuzz::Check(source && zip_file_add(zip, name, source, 0) >= 0, "an entry can be added");
    };
    add("BP/manifest.json", manifest);
    if (!lang.empty())
        add("BP/texts/en_US.lang", lang);
    fuzz::Check(zip_close(zip) == 0, "the archive can be written");
}

// Whether `path` lies below `root` once both are made canonical.
bool IsBelow(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    const auto relative = fs::weakly_canonical(path, ec).lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

// Unpacks into `folder/out`, and checks, whether the unpack ends well or not, that nothing was
// made outside a pack's own folder `out/<kind>/<uuid>/` but the copies of pack archives.
void CheckUnpack(const AddonArchive& archive, const fs::path& folder) {
    std::error_code ec;
    const fs::path out = folder / "out";
    fs::create_directories(out, ec);
    const bool unpacked = static_cast<bool>(archive.ExtractPacks(out));
    const fs::path root = fs::weakly_canonical(out, ec);
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const auto name = entry.path().filename();
        fuzz::Check(name == "input.mcaddon" || name == "out" || name == "scratch",
                    "nothing is made beside the target folder");
    }
    std::uint64_t files = 0, bytes = 0;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fuzz::Check(IsBelow(it->path(), root), "only below the folder");
        fuzz::Check(!it->is_symlink(ec), "no links are made");
        const auto relative = it->path().lexically_relative(root);
        auto part = relative.begin();
        const std::string kind = part->string();
        const std::string uuid = ++part != relative.end() ? part->string() : std::string();
        const bool inPack = std::any_of(
            archive.Packs().begin(), archive.Packs().end(), [&](const desktop::AddonPack& pack) {
                return pack.kind == kind && (uuid.empty() || pack.uuid == uuid);
            });
        fuzz::Check(inPack, "only inside a pack's own folder");
        if (it->is_regular_file(ec)) {
            fuzz::Check(part != relative.end() && std::next(part) != relative.end(),
                        "files lie inside a pack's folder");
            ++files;
            bytes += fs::file_size(it->path(), ec);
        }
    }
    if (!unpacked)
        return;
    fuzz::Check(files <= archive.EntryCount(), "no more files than entries");
    fuzz::Check(bytes <= archive.UnpackedBytes(), "no more bytes than declared");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::TempFolder folder;
    folder.Empty();
    // Watched for this input only: the fuzzer itself writes elsewhere between inputs.
    struct Watch {
        explicit Watch(const fs::path& path) { g_allowed = path; }
        ~Watch() { g_allowed.clear(); }
    } watch(fs::weakly_canonical(folder.Path()).lexically_normal());
    fuzz::Input input(data, size);
    const bool manifestMode = input.Flag();
    const std::string_view rest = input.Rest();
    const fs::path file = folder.Path() / "input.mcaddon";

    if (!manifestMode) {
        WriteFile(file, rest);
        auto archive = AddonArchive::Open(file, {}, folder.Path() / "scratch");
        if (archive)
            CheckUnpack(archive.Value(), folder.Path());
        return 0;
    }

    const size_t split = rest.find(std::string_view("\0\0", 2));
    const std::string_view manifest = rest.substr(0, split);
    const std::string_view lang =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 2);
    WriteManifestArchive(file, manifest, lang);
    const desktop::AddonLimits limits;
    auto parsed = AddonArchive::ParseManifest(manifest, limits.manifestDepth);
    auto archive = AddonArchive::Open(file);
    if (manifest.size() > limits.manifestBytes) {
        fuzz::Check(!archive, "a manifest over its size bound is refused");
        return 0;
    }
    fuzz::Check(archive.IsOk() == parsed.IsOk(),
                "the archive opens exactly when its manifest parses");
    if (!parsed)
        return 0;
    const std::string& uuid = parsed.Value().uuid;
    fuzz::Check(uuid.size() == 36, "a uuid has 36 characters");
    for (char c : uuid)
        fuzz::Check(!std::isupper(static_cast<unsigned char>(c)), "a uuid is lower case");
    fuzz::Check(!parsed.Value().kind.empty(), "a pack has a kind");
    const auto& packs = archive.Value().Packs();
    fuzz::Check(packs.size() == 1 && packs[0].uuid == uuid && !packs[0].name.empty(),
                "the one pack is the manifest's, with a name");
    CheckUnpack(archive.Value(), folder.Path());
    return 0;
}

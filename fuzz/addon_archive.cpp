// The game stand-in's archive check and unpack on arbitrary bytes, with the default limits. The
// first byte picks what the rest is: even, a whole archive file; odd, the text of a pack
// manifest, put into an archive of its own (a second part after two NUL bytes becomes the pack's
// texts/en_US.lang), so the manifest reader is reached past the zip container.
// What must hold: an archive that opens unpacks only below its folder, no more files than it
// has entries and no more bytes than it declares; a manifest archive opens exactly when the
// manifest parses on its own, with a lower-case uuid and a known kind.

#include <zip.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "backends/desktop/AddonArchive.h"

namespace {

namespace fs = std::filesystem;
using desktop::AddonArchive;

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

void CheckUnpack(const AddonArchive& archive, const fs::path& out) {
    std::error_code ec;
    fs::create_directories(out, ec);
    if (!archive.ExtractPacks(out))
        return;
    const fs::path root = fs::weakly_canonical(out, ec);
    std::uint64_t files = 0, bytes = 0;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path canonical = fs::weakly_canonical(it->path(), ec);
        const auto relative = canonical.lexically_relative(root);
        fuzz::Check(!relative.empty() && *relative.begin() != "..", "only below the folder");
        fuzz::Check(!it->is_symlink(ec), "no links are made");
        if (it->is_regular_file(ec)) {
            ++files;
            bytes += fs::file_size(it->path(), ec);
        }
    }
    fuzz::Check(files <= archive.EntryCount(), "no more files than entries");
    fuzz::Check(bytes <= archive.UnpackedBytes(), "no more bytes than declared");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::TempFolder folder;
    folder.Empty();
    fuzz::Input input(data, size);
    const bool manifestMode = input.Flag();
    const std::string_view rest = input.Rest();
    const fs::path file = folder.Path() / "input.mcaddon";

    if (!manifestMode) {
        WriteFile(file, rest);
        auto archive = AddonArchive::Open(file);
        if (archive)
            CheckUnpack(archive.Value(), folder.Path() / "out");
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
    CheckUnpack(archive.Value(), folder.Path() / "out");
    return 0;
}

/*
 * Judges one picture, text, ad key or add-on archive of a showcase at a time and adds what is
 * wrong to the caller's report. Pictures are judged by their first bytes alone, so one on disk and
 * one already in memory go through the same test of format and size. An archive is first imported
 * whole into a throwaway game folder and then opened again for its packs, whose dependencies and
 * UUIDs are compared. Nothing is kept between calls except what the report collects.
 */
#include "app/PublishChecks.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <span>
#include <system_error>

#include "app/MarkupCheck.h"
#include "backends/desktop/AddonArchive.h"
#include "backends/desktop/GameStandIn.h"
#include "backends/png/Png.h"
#include "platform/storage/Files.h"

namespace publish {

namespace fs = std::filesystem;

// Tries up to 16 names made of the process id and a random number. A name already taken by a
// folder makes create_directory return false without an error, so the next number is tried; a real
// error ends the loop. m_path is set only once this object has made the folder, so an empty path
// means failure and the destructor can't remove a folder that was there before.
ScratchFolder::ScratchFolder(const std::string& purpose) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    std::random_device device;
    for (int attempt = 0; !ec && attempt < 16; ++attempt) {
        fs::path dir = base / ("addon-showcase-" + purpose + "-" + std::to_string(::getpid()) +
                               "-" + std::to_string(device()));
        if (fs::create_directory(dir, ec)) {
            m_path = dir;
            return;
        }
    }
}

// Passing an error code keeps a failed removal from throwing out of the destructor.
ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    if (!m_path.empty())
        fs::remove_all(m_path, ec);
}

std::string PictureFormatOf(std::string_view head) {
    if (head.starts_with("\x89PNG\r\n\x1a\n"))
        return "PNG";
    if (head.starts_with("\xFF\xD8\xFF"))
        return "JPEG";
    // The four bytes after RIFF hold a length that differs from file to file, so they are skipped
    // and the name is looked for at offset 8. The size test has to come first: substr throws when
    // it starts past the end of a short head.
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP")
        return "WebP";
    if (head.starts_with("GIF87a") || head.starts_with("GIF89a"))
        return "GIF";
    return {};
}

namespace {

// The file's first bytes, or nothing (with the reason) when it is missing or not a file.
std::optional<std::string> ReadHead(const fs::path& file, std::string& why) {
    std::error_code ec;
    if (!engine::Files::Exists(file)) {
        why = engine::Files::DirectoryExists(file) ? "is a folder, not a file" : "is missing";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string head(kPictureHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer sets the end and fail bits but not the bad bit, so it isn't
    // an error here.
    if (in.bad()) {
        why = "can't be read";
        return std::nullopt;
    }
    // Drops the zero padding a short file leaves: a 20-byte file gives a head of 20 bytes, not 64.
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

std::string Size(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

// Handles only what needs the disk, a missing file, a folder or a failed read, and leaves format
// and size to CheckPictureHead.
void CheckPictureFile(const fs::path& file, const std::string& where, PictureRole role,
                      Report& report) {
    std::string why;
    auto head = ReadHead(file, why);
    const std::string name = std::string("'").append(file.filename().string()).append("'");
    if (!head) {
        report.Error(where, name + " " + why + ": put the picture there or fix the path");
        return;
    }
    CheckPictureHead(*head, name, where, role, report);
}

// Goes from format to header to size and stops at the first step that fails, since width and
// height mean nothing before the header has been read. The format comes from the bytes, so a JPEG
// renamed to .png is still reported as a JPEG.
void CheckPictureHead(std::string_view head, const std::string& name, const std::string& where,
                      PictureRole role, Report& report) {
    const std::string format = PictureFormatOf(head);
    if (format != "PNG") {
        report.Error(where, name +
                                (format.empty() ? " is not a picture the app reads"
                                                : " is a " + format + " file") +
                                ": save it as PNG");
        return;
    }
    png::Picture picture;
    std::string why;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(head.data()),
                                              head.size());
    if (!png::ReadHeader(bytes, {}, picture, why)) {
        report.Error(where, name + " is not a PNG the app reads (" + why + "): save it again");
        return;
    }
    const int w = picture.width, h = picture.height;
    switch (role) {
        case PictureRole::Icon:
            // Squareness is tested first, so the minimum needs to look at the width only. A
            // 1024x1000 icon is told to become 1024x1024.
            if (w != h)
                report.Error(where, name + " is " + Size(w, h) +
                                        ", the icon must be square: make it " +
                                        Size(std::max(w, h), std::max(w, h)));
            else if (w < kMinIconSide)
                report.Error(where, name + " is " + Size(w, h) + ", the icon needs at least " +
                                        Size(kMinIconSide, kMinIconSide));
            break;
        case PictureRole::Screenshot:
            // Too small is an error and hides the shape warning. With 1080x1920 the long side is
            // within 2 * 1080 = 2160 and passes; 1080x2400 is over it and gets the warning.
            if (std::min(w, h) < kMinScreenshotSide)
                report.Error(where, name + " is " + Size(w, h) + ": a screenshot needs at least " +
                                        std::to_string(kMinScreenshotSide) + " pixels each way");
            else if (std::max(w, h) > 2 * std::min(w, h))
                report.Warning(where, name + " is " + Size(w, h) +
                                          ", longer than 2:1, which stores refuse: crop it");
            break;
        case PictureRole::Cover:
            // Only the width has a minimum; the height and shape of a cover are not judged here.
            if (w < kMinCoverWidth)
                report.Error(where, name + " is " + Size(w, h) + ": the cover needs at least " +
                                        std::to_string(kMinCoverWidth) + " pixels across");
            break;
    }
}

// Findings about the file itself, such as a missing one, go to `where`, the place that names it.
// Findings about its content go to `shownAs`, with line and column when they come from the markup.
void CheckTextFile(const fs::path& file, const std::string& shownAs, const std::string& where,
                   Report& report) {
    // One set of limits serves both the read and the markup check, so the size in the message is
    // the one the read was held to.
    const MarkupLimits limits;
    std::error_code ec;
    auto bytes = engine::Files::ReadAllBytes(file, &ec, limits.maxBytes);
    if (!bytes) {
        if (ec == std::errc::file_too_large)
            report.Error(where, "'" + shownAs + "' is over " + std::to_string(limits.maxBytes) +
                                    " bytes: shorten it");
        else if (ec == std::errc::no_such_file_or_directory)
            report.Error(where, "'" + shownAs + "' is missing: write the text or fix the path");
        else
            report.Error(where, "'" + shownAs + "' can't be read: " + ec.message());
        return;
    }
    // A view into `bytes`, which must therefore outlive the loop below. The byte order mark is cut
    // off before the markup check, so it can't be taken for text.
    std::string_view text = engine::Files::AsText(*bytes);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // Also true for a file of no bytes and for one that holds a byte order mark alone.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        report.Error(shownAs, "the text is empty: write it");
        return;
    }
    for (const TextIssue& issue : CheckMarkup(text, limits)) {
        const std::string at =
            shownAs + ":" + std::to_string(issue.line) + ":" + std::to_string(issue.column);
        if (issue.error)
            report.Error(at, issue.what);
        else
            report.Warning(at, issue.what);
    }
}

// The suffix needs its dash: `banner-default` is a sample, `default` is not. The listed ids must
// match whole, and an empty value is no sample.
bool IsSampleAdKey(std::string_view value) {
    // The scene's own samples: every default key ends so, and the secondary network's sample
    // game id.
    static constexpr std::array<std::string_view, 1> kSampleIds = {"5108263"};
    if (value.ends_with("-default"))
        return true;
    for (std::string_view sample : kSampleIds) {
        if (value == sample)
            return true;
    }
    return false;
}

// Every early return comes after an error in the report and gives an empty list. Once the archive
// is open, findings no longer stop the work, so each pack is returned even when its icon or a
// dependency is at fault.
std::vector<PackFacts> CheckArchiveFile(const fs::path& file, const std::string& where,
                                        const std::map<std::string, std::string>& uuidsElsewhere,
                                        Report& report) {
    std::vector<PackFacts> packs;
    const std::string name = std::string("'").append(file.filename().string()).append("'");
    if (!engine::Files::Exists(file)) {
        report.Error(where, name + " is missing: put the add-on there or fix the path");
        return packs;
    }
    // The game's own import, all of it: what a user's Install would meet.
    ScratchFolder game("check");
    if (game.Path().empty()) {
        report.Error(where, name + " can't be imported: no scratch folder for the game");
        return packs;
    }
    desktop::GameStandIn stand(game.Path(), false);
    auto imported = stand.Import(file, "");
    if (!imported) {
        report.Error(where, name + " would not install: " + imported.Error());
        return packs;
    }
    auto opened = desktop::AddonArchive::Open(file);
    if (!opened) {
        report.Error(where, name + " would not open: " + opened.Error());
        return packs;
    }
    const auto& all = opened.Value().Packs();
    for (const desktop::AddonPack& pack : all) {
        std::string icon;
        if (!pack.icon.empty()) {
            // The whole icon is read, up to the limit, but only its head is kept. A failed read is
            // reported and leaves the icon empty, which in PackFacts looks the same as a pack
            // without one.
            auto read = opened.Value().ReadPackFile(pack, pack.icon, kMaxPackIconBytes);
            if (read)
                icon = read.Value().substr(0, kPictureHeadBytes);
            else
                report.Error(where, name + ": the icon of the pack '" + pack.name +
                                        "' can't be read: " + read.Error());
        }
        // Filled by position, so this order must follow the fields of PackFacts.
        packs.push_back({pack.uuid, pack.name, pack.kind, icon});
        for (const desktop::PackDependency& dependency : pack.dependencies) {
            if (dependency.uuid.empty())
                continue;  // a module of the game's own
            // Only the UUID is compared. If pack A needs pack B, an archive with both passes, and
            // one with A alone gets the error.
            const bool inside = std::any_of(all.begin(), all.end(), [&](const auto& other) {
                return other.uuid == dependency.uuid;
            });
            if (!inside)
                report.Error(where, name + ": the pack '" + pack.name + "' needs the pack " +
                                        dependency.uuid +
                                        ", which the archive doesn't hold: the game would "
                                        "install it without it; add that pack or drop the "
                                        "dependency");
        }
        auto other = uuidsElsewhere.find(pack.uuid);
        if (other != uuidsElsewhere.end())
            report.Error(where, name + ": the pack '" + pack.name + "' has the UUID " + pack.uuid +
                                    ", which the add-on of " + other->second +
                                    " has too: the game would take one for the other; give "
                                    "each pack a UUID of its own");
    }
    return packs;
}

// An archive that doesn't open adds nothing and the failure goes unreported, as there is no report
// to put it in.
std::vector<std::string> ArchiveUuids(const fs::path& file) {
    std::vector<std::string> uuids;
    auto opened = desktop::AddonArchive::Open(file);
    if (opened) {
        for (const desktop::AddonPack& pack : opened.Value().Packs())
            uuids.push_back(pack.uuid);
    }
    return uuids;
}

}  // namespace publish

/*
 * Imports add-on archives into a game folder so that an interrupted import can be undone later. An
 * import unpacks into a hidden staging folder, then swaps packs in one by one while a journal
 * folder beside it holds what each of them displaced. Renaming that journal marks the import as
 * finished. The sweep works from names and file types on disk alone: it parses the hidden folder
 * names, rolls back unfinished journals and deletes the rest. It has to run before an import
 * starts, because a running import's folders look just like leftovers.
 */
#include "backends/desktop/GameStandIn.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string_view>
#include <system_error>

#include "backends/desktop/AddonArchive.h"
#include "platform/storage/Files.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

// These words are the on-disk format shared by FreshFolder and ParseLeftover. Changing one would
// make the sweep pass over folders already left under the old word.
constexpr std::string_view kStaging = "import";
constexpr std::string_view kJournal = "previous";
constexpr std::string_view kDone = "done";

// A NUL is refused along with "/" because system calls would end the name there.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Does not follow links, so a dangling link still counts as something occupying the place.
bool Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// A link to a folder is not a real folder here, which keeps the sweep and the undo from reaching
// through links.
bool IsRealFolder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(path, ignored));
}

// A hidden folder no other import uses, so a half-made one never looks like a pack.
std::optional<fs::path> FreshFolder(const fs::path& folder, std::string_view purpose,
                                    std::error_code& error) {
    std::random_device device;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = ".";
        name.append(purpose).append("-").append(std::to_string(device()));
        const fs::path path = folder / name;
        // A false return without an error means a folder of that name already exists, so another
        // number is tried.
        if (fs::create_directory(path, error))
            return path;
        if (error)
            return std::nullopt;
    }
    // The last clash left no error set, and callers print its message.
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

// Our own leftover names: `.import-N`, `.previous-N`, `.done-N`, and the older layout's
// `.NAME.import-N` and `.NAME.previous-N`, where N is decimal digits.
struct Leftover {
    // Points at one of the constants above, so it outlives the parsed name; the owner is copied
    // because the sweep parses a temporary string.
    std::string_view purpose;
    std::string owner;  // NAME, in the older layout
};

std::optional<Leftover> ParseLeftover(std::string_view name) {
    if (name.size() < 2 || name.front() != '.')
        return std::nullopt;
    std::string_view rest = name.substr(1);
    std::string_view owner;
    // The last dot splits the name, so an owner may contain dots: ".My.Pack.import-12" gives owner
    // "My.Pack" and rest "import-12".
    if (size_t dot = rest.rfind('.'); dot != std::string_view::npos) {
        owner = rest.substr(0, dot);
        rest = rest.substr(dot + 1);
        if (owner.empty())
            return std::nullopt;
    }
    for (std::string_view purpose : {kStaging, kJournal, kDone}) {
        // At least one digit must follow the dash: "import-" is refused, "import-7" passes. A done
        // folder never has an owner.
        if (rest.size() <= purpose.size() + 1 || !rest.starts_with(purpose) ||
            rest[purpose.size()] != '-' || (purpose == kDone && !owner.empty())) {
            continue;
        }
        std::string_view digits = rest.substr(purpose.size() + 1);
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Leftover{purpose, std::string(owner)};
    }
    return std::nullopt;
}

// A journal entry that says the pack had no earlier import.
void MarkAbsent(const fs::path& entry, std::error_code& error) {
    // The entry is an empty regular file. UndoJournal tells it from an earlier import by type,
    // since that is a directory.
    std::ofstream mark(entry);
    if (!mark)
        error = std::make_error_code(std::errc::io_error);
}

// Puts every pack a journal names back as it was before the import: an earlier import returns
// to its place, a pack that had none goes. Then the journal goes, unless part of it could not be
// listed: that part is still to undo, next time.
bool UndoJournal(const fs::path& journal, const fs::path& game) {
    std::error_code listed, ignored;
    for (const auto& kind : engine::Files::ListFolder(journal, listed)) {
        if (!IsRealFolder(kind.path()))
            continue;
        std::error_code kindListed;
        for (const auto& entry : engine::Files::ListFolder(kind.path(), kindListed)) {
            // The journal mirrors the game's layout: `.previous-5/resource_packs/U` stands for
            // `resource_packs/U` in the game's folder.
            const fs::path target = game / kind.path().filename() / entry.path().filename();
            const auto type = fs::symlink_status(entry.path(), ignored).type();
            if (type != fs::file_type::directory && type != fs::file_type::regular)
                continue;
            // The new pack has to go first, as a rename cannot replace a folder that has contents.
            // An entry renamed back leaves the journal, so a repeated undo does not touch that
            // pack again.
            fs::remove_all(target, ignored);
            if (type == fs::file_type::directory) {
                fs::create_directories(target.parent_path(), ignored);
                fs::rename(entry.path(), target, ignored);
            }
        }
        // A failure in one kind's listing is carried out of the loop, so the other kinds are still
        // undone but the journal is kept.
        if (kindListed)
            listed = kindListed;
    }
    if (listed)
        return false;
    fs::remove_all(journal, ignored);
    return true;
}

// Puts `from` back at `to` if nothing took its place.
void Restore(const fs::path& from, const fs::path& to) {
    std::error_code ignored;
    if (Exists(to))
        return;
    fs::create_directories(to.parent_path(), ignored);
    fs::rename(from, to, ignored);
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // Three names give "A, B and C", two give "A and B".
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

std::optional<std::uint64_t> FileSystemFreeSpace(const fs::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return std::nullopt;
    // Counts the blocks open to unprivileged users, in units of f_frsize, and widens before
    // multiplying.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::string ImportOutcome::Summary() const {
    std::vector<std::string> names;
    for (const ImportedPack& pack : packs) {
        // Packs named A, A and B are reported as "A and B".
        if (std::find(names.begin(), names.end(), pack.name) == names.end())
            names.push_back(pack.name);
    }
    return JoinNames(names) + " imported into the game";
}

std::string ImportOutcome::Places() const {
    std::string text;
    for (const ImportedPack& pack : packs) {
        text += text.empty() ? "" : ", ";
        text +=
            pack.name + " (" + pack.kind + "/" + pack.uuid + (pack.replaced ? ", replaced)" : ")");
    }
    return text;
}

GameStandIn::GameStandIn(fs::path folder, bool switchedOff, GameOptions options)
    : m_folder(std::move(folder)), m_switchedOff(switchedOff), m_options(std::move(options)) {}

bool GameStandIn::IsInstalled() const {
    std::error_code ignored;
    // Relaxed order is enough because the flag guards no other data. The folder is looked up on
    // each call, so it may come and go while the program runs.
    return !m_switchedOff.load(std::memory_order_relaxed) && fs::is_directory(m_folder, ignored);
}

void GameStandIn::Notify(const GameNotice& notice) const {
    if (m_options.notices)
        m_options.notices(notice);
}

bridge::Result<ImportOutcome> GameStandIn::Import(const fs::path& archivePath,
                                                  std::string installName) const {
    using R = bridge::Result<ImportOutcome>;
    if (!IsInstalled())
        return R::Fail("Minecraft is not installed");
    const std::string file = archivePath.filename().string();
    // Reports a failure but cleans nothing up: once staging exists, each failing return has to
    // call removeStaging first.
    auto fail = [&](const std::string& reason) {
        Notify({false, "Minecraft could not import " + file, reason});
        return R::Fail(reason);
    };
    if (installName.empty())
        installName = archivePath.stem().string();
    if (!IsPlainName(installName))
        return fail("invalid save-file name \"" + installName + "\"");

    std::error_code error;
    // Staging lies inside the game's folder so that packs can be moved in by rename, which does
    // not work across file systems.
    const auto staging = FreshFolder(m_folder, kStaging, error);
    if (!staging)
        return fail("cannot write in " + m_folder.string() + ": " + error.message());
    auto removeStaging = [&] {
        std::error_code ignored;
        fs::remove_all(*staging, ignored);
    };
    // Pack archives inside the add-on are copied next to the packs, where the sweep finds them.
    auto opened = AddonArchive::Open(archivePath, m_options.limits, *staging / ".archives");
    if (!opened) {
        removeStaging();
        return fail(opened.Error());
    }
    const AddonArchive& archive = opened.Value();

    const AddonLimits& limits = m_options.limits;
    const auto freeSpace =
        m_options.freeSpace ? m_options.freeSpace(m_folder) : FileSystemFreeSpace(m_folder);
    // With 10 MiB unpacked, 100 entries and the default limits this is 10485760 + 409600 +
    // 16777216 = 27672576 bytes. The block per entry allows for sizes being rounded up on disk.
    const std::uint64_t needed = archive.UnpackedBytes() +
                                 limits.blockBytes * archive.EntryCount() +
                                 limits.freeSpaceReserveBytes;
    // When the free space can't be told, the import goes ahead.
    if (freeSpace && needed > *freeSpace) {
        removeStaging();
        return fail("not enough free space in " + m_folder.string() + ": the add-on needs " +
                    std::to_string(needed) + " bytes, " + std::to_string(*freeSpace) + " are free");
    }
    // Everything is unpacked before the first earlier import is moved, so a failure up to here
    // leaves the installed packs untouched.
    if (auto extracted = archive.ExtractPacks(*staging); !extracted) {
        removeStaging();
        return fail(extracted.Error());
    }

    // Before a pack moves in, its earlier import (or a mark that it had none) goes into a
    // journal; the journal is renamed to `.done-N` once every pack is in. A failure here, or a
    // kill (undone by the next sweep), so leaves all of the old packs or all of the new ones.
    const auto journal = FreshFolder(m_folder, kJournal, error);
    if (!journal) {
        removeStaging();
        return fail("cannot write in " + m_folder.string() + ": " + error.message());
    }
    ImportOutcome outcome{installName, {}};
    for (const AddonPack& pack : archive.Packs()) {
        ImportedPack placed{pack.name, pack.uuid, pack.kind, m_folder / pack.kind / pack.uuid};
        const fs::path entry = *journal / pack.kind / pack.uuid;
        fs::create_directories(m_folder / pack.kind, error);
        if (!error)
            fs::create_directories(entry.parent_path(), error);
        if (!error) {
            placed.replaced = Exists(placed.folder);
            // The journal entry must exist before the new pack moves in, or an undo would not know
            // about it. If this step fails for an earlier import, that import is still in place
            // and has no entry, so the undo leaves it alone.
            if (placed.replaced)
                fs::rename(placed.folder, entry, error);
            else
                MarkAbsent(entry, error);
        }
        if (!error)
            fs::rename(*staging / pack.kind / pack.uuid, placed.folder, error);
        if (error) {
            // Rolls back the packs placed in earlier rounds as well as this one.
            UndoJournal(*journal, m_folder);
            removeStaging();
            return fail("cannot write " + placed.folder.string() + ": " + error.message());
        }
        outcome.packs.push_back(std::move(placed));
    }
    std::string done = journal->filename().string();
    // Skips the leading dot and keeps the number: ".previous-123" becomes ".done-123".
    done.replace(1, kJournal.size(), kDone);
    std::error_code renamed, ignored;
    // This single rename is the turning point: a kill before it makes the next sweep restore the
    // old packs, a kill after it makes the sweep just delete the journal.
    fs::rename(*journal, m_folder / done, renamed);
    fs::remove_all(renamed ? *journal : m_folder / done, ignored);
    removeStaging();
    Notify({true, outcome.Summary(), ""});
    return R::Ok(std::move(outcome));
}

int GameStandIn::SweepLeftovers() const {
    std::error_code error;
    std::vector<std::pair<fs::path, Leftover>> found;
    // Collects first and acts afterwards, because undoing and restoring change the folder being
    // listed.
    for (const auto& entry : engine::Files::ListFolder(m_folder, error)) {
        if (auto leftover = ParseLeftover(entry.path().filename().string());
            leftover && IsRealFolder(entry.path())) {
            found.emplace_back(entry.path(), std::move(*leftover));
        }
    }
    for (const auto& [path, leftover] : found) {
        std::error_code ignored;
        if (leftover.purpose == kJournal && leftover.owner.empty()) {
            // A journal that could not be fully undone skips the deletion below, as it may hold
            // the last copy of a pack. It still counts in the result.
            if (!UndoJournal(path, m_folder))
                continue;
        } else if (leftover.purpose == kJournal) {
            Restore(path, m_folder / leftover.owner);
        }
        // Staging and done folders are simply deleted. After a successful undo or restore nothing
        // is left here to remove; if the owner's place was already taken, this drops the older
        // copy.
        fs::remove_all(path, ignored);
    }
    return static_cast<int>(found.size());
}

}  // namespace desktop

/*
 * Opens a zip add-on, refuses one that breaks the given limits, finds the packs in it and unpacks
 * them. Open goes from cheap checks to costly ones: the file's type and size, the directory size
 * read from the raw bytes, libzip's consistency check, then every entry's name and declared sizes,
 * and only after that does it inflate manifests. It leaves behind the declared size of each entry
 * and the list of packs, and ExtractPacks works from these two. Manifests and extracted files are
 * read against their declared size and fail if the data is longer or shorter.
 */
#include "backends/desktop/AddonArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifest = "manifest.json";
constexpr std::string_view kNameFile = "texts/en_US.lang";
constexpr size_t kChunk = 64 * 1024;

// For a bare libzip error code, where no handle can be asked for its message: a failed zip_fdopen
// or zip_fclose. The text belongs to the zip_error_t, so it is copied before zip_error_fini
// releases it.
std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Shortens a name for an error message, so that a very long one can't swamp it.
std::string Shown(std::string_view name) {
    constexpr size_t kShown = 64;
    if (name.size() <= kShown)
        return std::string(name);
    // Cut before a UTF-8 character, not inside one: a character is at most four bytes.
    size_t cut = kShown;
    // Steps back over UTF-8 continuation bytes, from 64 to 61 at the furthest. If a three-byte
    // character starts at byte 63, name[64] is its second byte, so the cut moves to 63 and the
    // character is left out whole.
    while (cut > kShown - 3 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(name.substr(0, cut)) + "…";
}

// The pack root a manifest entry names, or nothing if the entry is not a manifest.
std::optional<std::string> ManifestRoot(std::string_view name) {
    // A manifest at the top makes the whole archive one pack, with the empty string as its root.
    if (name == kManifest)
        return std::string();
    // The slash before the file name is required: "a/b/manifest.json" gives the root "a/b", while
    // "a/old_manifest.json" gives nothing.
    if (name.size() > kManifest.size() && name.ends_with(kManifest) &&
        name[name.size() - kManifest.size() - 1] == '/') {
        return std::string(name.substr(0, name.size() - kManifest.size() - 1));
    }
    return std::nullopt;
}

// The byte after the root must be a slash, so "packs/ab/x" is not within "packs/a". An empty root
// holds every name, and a root that isn't empty is not within itself.
bool IsWithin(std::string_view name, std::string_view root) {
    return root.empty() ||
           (name.size() > root.size() && name.starts_with(root) && name[root.size()] == '/');
}

std::string InPack(std::string_view root, std::string_view relative) {
    return root.empty() ? std::string(relative) : std::string(root) + "/" + std::string(relative);
}

// Why a name is refused, or nothing. The path checks come first: they are what keeps an unpack
// inside its folder.
std::optional<std::string> NameProblem(std::string_view name, const AddonLimits& limits) {
    if (!AddonArchive::IsSafeEntryName(name))
        return "entry \"" + std::string(name) + "\" would leave the target folder";
    const std::string quoted = "entry \"" + Shown(name) + "\"";
    if (name.size() > limits.nameBytes) {
        return quoted + " has a name longer than " + std::to_string(limits.nameBytes) + " bytes";
    }
    // Counts what lies between the slashes: "a/b/c.txt" has three parts and "a/b/" has two, as a
    // slash at the end starts no new part.
    std::uint64_t parts = 0;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = std::min(name.find('/', start), name.size());
        if (end - start > limits.namePartBytes) {
            return quoted + " has a name part longer than " + std::to_string(limits.namePartBytes) +
                   " bytes";
        }
        ++parts;
        start = end + 1;
    }
    if (parts > limits.nameParts) {
        return quoted + " is nested deeper than " + std::to_string(limits.nameParts) + " folders";
    }
    return std::nullopt;
}

// Anything up to ratioFloorBytes passes whatever its ratio. Above that, with a ratio of 100 and 10
// packed bytes, 1000 unpacked bytes give 999 / 10 = 99 and pass, while 1001 give 100 and are
// refused. A packed size of zero is refused before it can be divided by.
bool IsOverRatio(std::uint64_t unpacked, std::uint64_t packed, const AddonLimits& limits) {
    if (unpacked <= limits.ratioFloorBytes)
        return false;
    // unpacked > ratio × packed, by division so a huge declared size can't overflow the product.
    return packed == 0 || (unpacked - 1) / packed >= limits.inflateRatio;
}

// Zip numbers are stored low byte first, so the loop runs from the last byte to the first: 0x34
// 0x12 becomes 0x12 and then 0x1234. The result has room for eight bytes at most.
std::uint64_t Little(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// Fills the whole buffer or fails. pread may return less than asked or be interrupted by a signal,
// and both go round again; reaching the end of the file is a failure. The descriptor's own
// position doesn't move, so zip_fdopen later gets it as it was opened.
bool ReadAt(int fd, unsigned char* buffer, size_t count, std::uint64_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The largest figures seen, each kept on its own: the two may come from different records.
struct DirectorySize {
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
};

// A directory that doesn't lie in the file before its end record can't be read by anyone: such a
// record is only bytes that look like one (in a stored file, say) and says nothing.
bool Fits(std::uint64_t offset, std::uint64_t size, std::uint64_t recordAt) {
    // Subtracts rather than adds, since both numbers come from the file and offset + size could
    // wrap.
    return offset <= recordAt && size <= recordAt - offset;
}

// The largest central directory any end record in the file announces, read before the zip
// library reads (and allocates for) the one it picks. Every candidate counts, so a second, small
// record can't hide a large one. A 64-bit record's entry count counts even when its directory
// doesn't fit: the zip library makes room for that many entries before it reads them.
DirectorySize LargestDirectory(int fd, std::uint64_t fileSize) {
    // Lengths of the zip format's end record, 64-bit locator and 64-bit end record, each without
    // its variable part.
    constexpr std::uint64_t kEnd = 22, kLocator = 20, kEnd64 = 56;
    // An end record closes with a comment of at most 0xFFFF bytes, so one whose comment runs to
    // the end of the file starts inside this window. A shorter file is read whole.
    constexpr std::uint64_t kWindow = 0xFFFF + kEnd + kLocator;
    const std::uint64_t start = fileSize > kWindow ? fileSize - kWindow : 0;
    std::vector<unsigned char> tail(fileSize - start);
    DirectorySize largest;
    if (!ReadAt(fd, tail.data(), tail.size(), start))
        return largest;
    // The bound is written as an addition, so in a file shorter than an end record the loop
    // doesn't run, where tail.size() - kEnd would wrap.
    for (size_t i = 0; i + kEnd <= tail.size(); ++i) {
        const unsigned char* end = tail.data() + i;
        if (std::memcmp(end, "PK\5\6", 4) != 0)
            continue;
        const std::uint64_t at = start + i;
        if (Fits(Little(end + 16, 4), Little(end + 12, 4), at)) {
            // The record has one entry count for its own disk and one for the whole archive. The
            // larger is taken if they differ.
            largest.entries = std::max({largest.entries, Little(end + 8, 2), Little(end + 10, 2)});
            largest.bytes = std::max(largest.bytes, Little(end + 12, 4));
        }
        std::array<unsigned char, kLocator> locator{};
        // The locator of a 64-bit archive lies directly before the end record. The first test
        // guards the subtraction in the second, which would wrap for a record near the start of
        // the file.
        if (at < kLocator || !ReadAt(fd, locator.data(), kLocator, at - kLocator) ||
            std::memcmp(locator.data(), "PK\6\7", 4) != 0) {
            continue;
        }
        const std::uint64_t offset = Little(locator.data() + 8, 8);
        std::array<unsigned char, kEnd64> record{};
        // The 64-bit record must lie wholly in the file. The first test comes before the
        // subtraction, which would wrap in a file shorter than the record.
        if (fileSize < kEnd64 || offset > fileSize - kEnd64 ||
            !ReadAt(fd, record.data(), kEnd64, offset) ||
            std::memcmp(record.data(), "PK\6\6", 4) != 0) {
            continue;
        }
        largest.entries = std::max(
            {largest.entries, Little(record.data() + 24, 8), Little(record.data() + 32, 8)});
        if (Fits(Little(record.data() + 48, 8), Little(record.data() + 40, 8), offset))
            largest.bytes = std::max(largest.bytes, Little(record.data() + 40, 8));
    }
    return largest;
}

// Reads a whole entry of at most `limit` bytes; the read stops one byte past either bound, so
// what the archive claims is never what decides how much is inflated.
bridge::Result<std::string> ReadSmallEntry(zip_t* zip, zip_uint64_t index, std::uint64_t declared,
                                           std::uint64_t limit) {
    using R = bridge::Result<std::string>;
    // The message is worded to follow the file and entry name, which Open puts in front of it.
    if (declared > limit)
        return R::Fail("is larger than " + std::to_string(limit) + " bytes");
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file)
        return R::Fail(zip_strerror(zip));
    std::string text;
    std::string failure;
    std::array<char, kChunk> buffer;
    for (;;) {
        // The text is never longer than declared at this point, so there is always room for at
        // least one byte. For an entry declared as 10 bytes the first read asks for 11: getting 10
        // and then nothing is right, and an eleventh byte proves the declaration false.
        const std::uint64_t room = declared - text.size() + 1;
        zip_int64_t n = zip_fread(file, buffer.data(), std::min<std::uint64_t>(room, kChunk));
        if (n < 0) {
            failure = zip_file_strerror(file);
            break;
        }
        if (n == 0)
            break;
        text.append(buffer.data(), static_cast<size_t>(n));
        if (text.size() > declared) {
            failure = "inflates past its declared size of " + std::to_string(declared) + " bytes";
            break;
        }
    }
    // The entry is closed on each path, but a failure found earlier keeps its message, being
    // nearer to the cause.
    if (int code = zip_fclose(file); code != 0 && failure.empty())
        failure = ZipErrorText(code);
    // Data that ends early fails too, so a text that is returned has exactly the declared length.
    if (failure.empty() && text.size() < declared)
        failure = "is shorter than its declared size";
    if (!failure.empty())
        return R::Fail(failure);
    return R::Ok(std::move(text));
}

// The first `limit` bytes of an entry, or all of it if it is shorter; nothing past them is
// inflated.
std::optional<std::string> ReadPrefix(zip_t* zip, zip_uint64_t index, std::uint64_t limit) {
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file)
        return std::nullopt;
    std::string text;
    std::array<char, kChunk> buffer;
    bool failed = false;
    while (text.size() < limit) {
        const std::uint64_t room = limit - text.size();
        zip_int64_t n = zip_fread(file, buffer.data(), std::min<std::uint64_t>(room, kChunk));
        // Zero and a negative count both end the loop, but only the negative one is a failure, and
        // it drops the text read so far.
        failed = n < 0;
        if (n <= 0)
            break;
        text.append(buffer.data(), static_cast<size_t>(n));
    }
    zip_fclose(file);
    return failed ? std::nullopt : std::optional<std::string>(std::move(text));
}

// Accepts hex digits in groups of 8, 4, 4, 4 and 12 with dashes between them. ExtractPacks uses
// the uuid as a folder name, so this check also keeps slashes and dots out of that name.
bool IsUuid(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// The game's folder for a pack of this module type; empty for a type it doesn't know.
std::string KindOf(std::string_view type) {
    struct Kind {
        std::string_view type;
        std::string_view folder;
    };
    // The folder becomes part of the extraction path, so it is taken from this table and not from
    // the manifest's text. Several types share one folder.
    static constexpr Kind kKinds[] = {
        {"resources", "resource_packs"},       {"data", "behavior_packs"},
        {"script", "behavior_packs"},          {"client_data", "behavior_packs"},
        {"javascript", "behavior_packs"},      {"skin_pack", "skin_packs"},
        {"world_template", "world_templates"},
    };
    for (const Kind& kind : kKinds) {
        if (kind.type == type)
            return std::string(kind.folder);
    }
    return {};
}

// The value of `key` in a pack's language file (`key=value` lines, "##" comments after a tab).
std::optional<std::string> LangValue(std::string_view text, std::string_view key) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The first matching line wins. The character after the key must be "=", so the key
        // "pack.name" doesn't match a line that starts with "pack.name2=".
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != '=')
            continue;
        std::string_view value = line.substr(key.size() + 1);
        // For a line "pack.name=My Pack" followed by a tab and "## note", this leaves "My Pack".
        // With no comment, find returns npos and min turns that into the full length.
        value = value.substr(0, std::min(value.find("\t#"), value.size()));
        // Lines are split at the newline alone, so a file with CRLF line ends still has a carriage
        // return here.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.remove_suffix(1);
        return std::string(value);
    }
    return std::nullopt;
}

}  // namespace

// Owns the open zip, and with it the descriptor, so each early return in Open after this is built
// cleans up by itself. zip_discard closes without writing anything, which suits an archive that is
// only read.
struct AddonArchive::Archive {
    zip_t* zip = nullptr;
    std::string fileName;
    AddonLimits limits;
    std::vector<std::uint64_t> sizes;  // declared, per entry
    ~Archive() {
        if (zip)
            zip_discard(zip);
    }
};

AddonArchive::AddonArchive(std::unique_ptr<Archive> archive) : m_archive(std::move(archive)) {}
// Defaulted below the definition of Archive, because destroying what the unique_ptr holds needs
// the complete type.
AddonArchive::AddonArchive(AddonArchive&&) noexcept = default;
AddonArchive& AddonArchive::operator=(AddonArchive&&) noexcept = default;
AddonArchive::~AddonArchive() = default;

bool AddonArchive::IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/')
        return false;
    size_t start = 0;
    // After the last part, start is size + 1, and that ends the loop. It equals the size after a
    // slash at the end, where substr still accepts it and gives an empty part.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bridge::Result<PackManifest> AddonArchive::ParseManifest(std::string_view text, int maxDepth) {
    using R = bridge::Result<PackManifest>;
    using nlohmann::json;
    bool tooDeep = false;
    // Discarding what lies deeper keeps both the parse and the document small.
    json::parser_callback_t limitDepth = [&](int depth, json::parse_event_t, json&) {
        if (depth > maxDepth)
            tooDeep = true;
        return depth <= maxDepth;
    };
    json document = json::parse(text, limitDepth, /*allow_exceptions=*/false,
                                /*ignore_comments=*/true);
    // Comes before the other checks, because a document with parts discarded would otherwise fail
    // with a misleading message such as "no modules".
    if (tooDeep)
        return R::Fail("nested deeper than " + std::to_string(maxDepth) + " levels");
    // With exceptions off, a syntax error yields a discarded value. That is not an object either,
    // so this test covers both cases.
    if (!document.is_object())
        return R::Fail("not a JSON object");
    auto header = document.find("header");
    auto modules = document.find("modules");
    if (header == document.end() || !header->is_object())
        return R::Fail("no header");
    if (modules == document.end() || !modules->is_array() || modules->empty() ||
        !modules->front().is_object()) {
        return R::Fail("no modules");
    }
    // The first module alone decides the type of the pack; later ones are not looked at. The check
    // above has made sure that there is one, as front() must not be called on an empty array.
    auto type = modules->front().find("type");
    if (type == modules->front().end() || !type->is_string())
        return R::Fail("no module type");
    auto uuid = header->find("uuid");
    if (uuid == header->end() || !uuid->is_string() || !IsUuid(uuid->get_ref<const std::string&>()))
        return R::Fail("header.uuid is not a UUID");

    PackManifest manifest;
    manifest.uuid = uuid->get<std::string>();
    // In lower case, the same uuid spelled in two ways is caught by Open's test for duplicates and
    // leads to one folder name.
    std::transform(manifest.uuid.begin(), manifest.uuid.end(), manifest.uuid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    manifest.type = type->get<std::string>();
    manifest.kind = KindOf(manifest.type);
    if (manifest.kind.empty())
        return R::Fail("unknown pack type \"" + Shown(manifest.type) + "\"");
    // A missing name is no error: it stays empty here, and Open puts the uuid in its place.
    if (auto name = header->find("name"); name != header->end() && name->is_string())
        manifest.name = name->get<std::string>();
    return R::Ok(std::move(manifest));
}

bridge::Result<AddonArchive> AddonArchive::Open(const fs::path& path, const AddonLimits& limits) {
    using R = bridge::Result<AddonArchive>;
    const std::string file = path.filename().string();
    const auto notAnAddon = [&](const std::string& why) {
        return R::Fail(file + " is not an add-on archive: " + why);
    };

    // A FIFO or a device would block the open or never end: only a regular file is read, and it
    // is opened without blocking and checked again once open.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return R::Fail("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        return R::Fail("cannot read " + path.string() + ": not a file");
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::string reason = fd < 0 ? std::strerror(errno) : "not a file";
        if (fd >= 0)
            ::close(fd);
        return R::Fail("cannot read " + path.string() + ": " + reason);
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    // Only for returns before zip_fdopen succeeds. After that the zip owns the descriptor, and
    // closing it here would pull it from under the library.
    auto refuse = [&](const std::string& reason) {
        ::close(fd);
        return R::Fail(reason);
    };
    if (fileSize > limits.archiveBytes) {
        return refuse(file + " is larger than " + std::to_string(limits.archiveBytes) + " bytes");
    }
    const DirectorySize directory = LargestDirectory(fd, fileSize);
    if (directory.entries > limits.entries)
        return refuse(file + " has more than " + std::to_string(limits.entries) + " entries");
    if (directory.bytes > limits.centralDirectoryBytes) {
        return refuse(file + "'s central directory is larger than " +
                      std::to_string(limits.centralDirectoryBytes) + " bytes");
    }

    int code = 0;
    // On success the archive owns the descriptor, so what was checked is what is read.
    zip_t* zip = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) {
        ::close(fd);
        // Codes that blame the content get the "not an add-on" wording; the rest are reported as a
        // file that can't be read.
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
            return notAnAddon(ZipErrorText(code));
        // The consistency check refuses duplicate names with the error for an existing file.
        if (code == ZIP_ER_EXISTS)
            return notAnAddon("two entries have one name");
        return R::Fail("cannot read " + path.string() + ": " + ZipErrorText(code));
    }
    auto archive = std::make_unique<Archive>();
    archive->zip = zip;
    archive->fileName = file;
    archive->limits = limits;

    // The earlier check knew only what the end records announce. This one counts the entries the
    // library has actually read.
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.entries)
        return R::Fail(file + " has more than " + std::to_string(limits.entries) + " entries");
    archive->sizes.resize(static_cast<size_t>(count));

    // These two run in parallel: manifests[i] is the index of the entry that gave roots[i].
    std::vector<std::string> roots;
    std::vector<zip_uint64_t> manifests;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        // The struct isn't cleared beforehand, so a field counts only if its valid bit is set. The
        // checks below need all three.
        if (zip_stat_index(zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE)) {
            return R::Fail(file + ": " + zip_strerror(zip));
        }
        const std::string_view name = stat.name;
        if (auto problem = NameProblem(name, limits))
            return R::Fail(file + ": " + *problem);
        if (IsOverRatio(stat.size, stat.comp_size, limits)) {
            return R::Fail(file + ": " + Shown(name) + " inflates " + std::to_string(stat.size) +
                           " bytes from " + std::to_string(stat.comp_size) + " (more than " +
                           std::to_string(limits.inflateRatio) + " times)");
        }
        archive->sizes[index] = stat.size;
        // Saturates rather than wraps: any sum this large is refused below.
        total = stat.size > UINT64_MAX - total ? UINT64_MAX : total + stat.size;
        if (auto root = ManifestRoot(name)) {
            roots.push_back(std::move(*root));
            manifests.push_back(index);
        }
    }
    if (total > limits.unpackedBytes) {
        return R::Fail(file + " unpacks to " + std::to_string(total) + " bytes, more than " +
                       std::to_string(limits.unpackedBytes));
    }
    // The test for a single entry relies on the packed size the archive declares. This one sets
    // the total against the real length of the file.
    if (IsOverRatio(total, fileSize, limits)) {
        return R::Fail(file + " unpacks to " + std::to_string(total) + " bytes from " +
                       std::to_string(fileSize) + " (more than " +
                       std::to_string(limits.inflateRatio) + " times)");
    }
    if (roots.empty())
        return notAnAddon("no pack manifest");

    // A manifest inside another pack's folder belongs to that pack.
    std::vector<size_t> order(roots.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A root that holds another is always the shorter one, so it has to come first for the nested
    // test below to find it: with "a/sub" ahead of "a", the inner manifest would become a pack of
    // its own. Sorting indexes instead of roots keeps each root paired with its manifest.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return roots[a].size() < roots[b].size(); });
    // The zip pointer stays valid after the move, since the unique_ptr changes hands but the
    // Archive it points to stays where it is.
    AddonArchive result(std::move(archive));
    result.m_entryCount = static_cast<std::uint64_t>(count);
    result.m_unpackedBytes = total;
    for (size_t index : order) {
        const std::string& root = roots[index];
        bool nested = std::any_of(result.m_packs.begin(), result.m_packs.end(),
                                  [&](const AddonPack& pack) { return IsWithin(root, pack.root); });
        if (nested)
            continue;
        // Nested manifests were skipped above and don't count towards the limit. The test comes
        // before the read, so no manifest beyond the limit is inflated.
        if (result.m_packs.size() >= limits.packs)
            return R::Fail(file + " has more than " + std::to_string(limits.packs) + " packs");
        const std::string entry = InPack(root, kManifest);
        const zip_uint64_t at = manifests[index];
        auto text = ReadSmallEntry(zip, at, result.m_archive->sizes[at], limits.manifestBytes);
        if (!text)
            return R::Fail(file + ": " + entry + " " + text.Error());
        auto manifest = ParseManifest(text.Value(), limits.manifestDepth);
        if (!manifest) {
            return R::Fail(file + ": " + entry + " is not a pack manifest: " + manifest.Error());
        }
        // The uuid names the target folder, so two packs of one kind that share it would be
        // unpacked over each other.
        for (const AddonPack& other : result.m_packs) {
            if (other.uuid == manifest.Value().uuid)
                return R::Fail(file + ": two packs have the uuid " + other.uuid);
        }
        AddonPack pack{root, manifest.Value().uuid, manifest.Value().name, manifest.Value().type,
                       manifest.Value().kind};
        // A name without a space is a key of the pack's language file, as the game reads it.
        const bool isKey = !pack.name.empty() && pack.name.find(' ') == std::string::npos;
        // Nothing in this lookup refuses the archive. If there is no language file, if it can't be
        // read or if it lacks the key, the pack keeps the name from its manifest.
        const zip_int64_t names = zip_name_locate(zip, InPack(root, kNameFile).c_str(), 0);
        if (isKey && names >= 0) {
            // Its name line comes first; a long file of a big pack is read no further than that.
            auto lang = ReadPrefix(zip, static_cast<zip_uint64_t>(names), limits.manifestBytes);
            if (auto value = lang ? LangValue(*lang, pack.name) : std::nullopt)
                pack.name = std::move(*value);
        }
        // Also reached when the language file gives the key an empty value, so a pack in the list
        // always has a name.
        if (pack.name.empty())
            pack.name = pack.uuid;
        result.m_packs.push_back(std::move(pack));
    }
    return R::Ok(std::move(result));
}

// Writes the entries of each pack below a folder named after its kind and uuid. The first failure
// ends the run, and what was written until then stays on disk, as nothing here removes it.
bridge::Result<void> AddonArchive::ExtractPacks(const fs::path& folder) const {
    using R = bridge::Result<void>;
    using Clock = std::chrono::steady_clock;
    zip_t* zip = m_archive->zip;
    const std::string& file = m_archive->fileName;
    const auto timeLimit = m_archive->limits.importTime;
    // A steady clock, so a change of the system time neither shortens nor extends the limit.
    const Clock::time_point deadline = Clock::now() + timeLimit;
    const std::string tooLong =
        "the import took longer than " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count()) + " s";
    std::vector<char> buffer(kChunk);
    // The list has one slot per entry, so its length is the entry count and its positions are
    // libzip's indexes.
    for (size_t index = 0; index < m_archive->sizes.size(); ++index) {
        if (Clock::now() > deadline)
            return R::Fail(tooLong);
        const char* entryName = zip_get_name(zip, index, 0);
        if (!entryName)
            return R::Fail(file + ": " + zip_strerror(zip));
        const std::string name = entryName;
        // Open keeps no pack that lies inside another, so at most one matches. Entries outside the
        // packs are skipped.
        auto pack = std::find_if(m_packs.begin(), m_packs.end(),
                                 [&](const AddonPack& p) { return IsWithin(name, p.root); });
        if (pack == m_packs.end())
            continue;
        const std::string relative = pack->root.empty() ? name : name.substr(pack->root.size() + 1);
        if (relative.empty() || relative == "/")
            continue;
        const fs::path target = folder / pack->kind / pack->uuid / relative;
        std::error_code error;
        if (name.back() == '/') {
            fs::create_directories(target, error);
            if (error)
                return R::Fail("cannot write " + target.string() + ": " + error.message());
            continue;
        }
        // An archive need not have entries for its folders, so the parent is created for each
        // file.
        fs::create_directories(target.parent_path(), error);
        if (error) {
            return R::Fail("cannot write " + target.parent_path().string() + ": " +
                           error.message());
        }

        // Opened before the target, so an entry that can't be opened leaves no empty file behind.
        zip_file_t* in = zip_fopen_index(zip, index, 0);
        if (!in)
            return R::Fail(file + ": " + name + ": " + zip_strerror(zip));
        std::FILE* out = std::fopen(target.c_str(), "wb");
        if (!out) {
            // Saved before zip_fclose, which may change errno.
            std::string reason = std::strerror(errno);
            zip_fclose(in);
            return R::Fail("cannot write " + target.string() + ": " + reason);
        }
        const std::uint64_t declared = m_archive->sizes[index];
        std::uint64_t written = 0;
        std::string failure;
        for (;;) {
            // Tested at each chunk too, since a single large entry could outlast the limit between
            // two entries.
            if (Clock::now() > deadline) {
                failure = tooLong;
                break;
            }
            // One byte past the declared size is enough to know it lies.
            const std::uint64_t room = declared - written + 1;
            zip_int64_t n = zip_fread(in, buffer.data(), std::min<std::uint64_t>(room, kChunk));
            if (n < 0) {
                failure = file + ": " + name + ": " + zip_file_strerror(in);
                break;
            }
            if (n == 0)
                break;
            written += static_cast<std::uint64_t>(n);
            // Tested before the write, so the chunk that goes over the declared size doesn't reach
            // the disk.
            if (written > declared) {
                failure = file + ": " + Shown(name) + " inflates past its declared size of " +
                          std::to_string(declared) + " bytes";
                break;
            }
            if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) !=
                static_cast<size_t>(n)) {
                failure = "cannot write " + target.string() + ": " + std::strerror(errno);
                break;
            }
        }
        // Both handles are closed whatever happened above, and the first failure keeps its
        // message.
        if (int code = zip_fclose(in); code != 0 && failure.empty()) {
            failure = file + ": " + name + ": " + ZipErrorText(code);
        }
        // fclose writes out what stdio still buffers, so a full disk may show only here.
        if (std::fclose(out) != 0 && failure.empty()) {
            failure = "cannot write " + target.string() + ": " + std::strerror(errno);
        }
        // An end without an error isn't enough: a file that passes has exactly the size Open
        // counted towards the total.
        if (failure.empty() && written < declared)
            failure = file + ": " + Shown(name) + " is shorter than its declared size";
        if (!failure.empty())
            return R::Fail(failure);
    }
    return R::Ok();
}

}  // namespace desktop

/*
 * Reads an add-on archive, a zip holding packs or zipped packs one level deep, and unpacks the
 * packs it finds. Open runs ReadPart on the archive, turns its manifests into packs, then copies
 * each pack archive lying outside those packs to a scratch folder and reads it the same way, with
 * one Budget running through all of them. Each zip stays open as a Part, from which ExtractPacks
 * and ReadPackFile later read by entry index. ReadPart checks names, sizes and methods before
 * anything in that zip is inflated. One deadline, set as Open starts, also covers the extraction.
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
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifest = "manifest.json";
constexpr std::string_view kNameFile = "texts/en_US.lang";
constexpr std::string_view kIcon = "pack_icon.png";
// The most a single read of an entry asks for. The copy loops look at the deadline once per chunk.
constexpr size_t kChunk = 64 * 1024;

// The text belongs to the error object, so it is copied out before zip_error_fini releases it.
std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Shortens a name for a message. Names come from the archive and are shown even when they are
// refused for their length.
std::string Shown(std::string_view name) {
    constexpr size_t kShown = 64;
    if (name.size() <= kShown)
        return std::string(name);
    // Cut before a UTF-8 character, not inside one: a character is at most four bytes.
    size_t cut = kShown;
    // Walks back over continuation bytes, three at most. A three-byte character at bytes 62 to 64
    // moves the cut from 64 to 62, so it is dropped whole.
    while (cut > kShown - 3 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(name.substr(0, cut)) + "…";
}

// The pack root a manifest entry names, or nothing if the entry is not a manifest.
std::optional<std::string> ManifestRoot(std::string_view name) {
    if (name == kManifest)
        return std::string();
    // The '/' before the file name is required: "RP/manifest.json" gives "RP", while
    // "mymanifest.json" is no manifest.
    if (name.size() > kManifest.size() && name.ends_with(kManifest) &&
        name[name.size() - kManifest.size() - 1] == '/') {
        return std::string(name.substr(0, name.size() - kManifest.size() - 1));
    }
    return std::nullopt;
}

// An empty root holds everything. Root "RP" holds "RP/a.png" and its own folder entry "RP/", but
// not "RP2/a.png": without the check for '/' a shared prefix would be enough.
bool IsWithin(std::string_view name, std::string_view root) {
    return root.empty() ||
           (name.size() > root.size() && name.starts_with(root) && name[root.size()] == '/');
}

// An empty root adds no '/', because the names in Part::byName have none in front and are looked
// up exactly.
std::string InPack(std::string_view root, std::string_view relative) {
    return root.empty() ? std::string(relative) : std::string(root) + "/" + std::string(relative);
}

// Finder's metadata: resource forks under "__MACOSX/" and folder settings in ".DS_Store" files.
bool IsMacMetadata(std::string_view name) {
    if (name == "__MACOSX" || name.starts_with("__MACOSX/"))
        return true;
    // Only the last part counts, so "RP/.DS_Store" matches and "x.DS_Store" doesn't. A name
    // without a slash is its own last part.
    const size_t slash = name.rfind('/');
    return name.substr(slash == std::string_view::npos ? 0 : slash + 1) == ".DS_Store";
}

// Ignores case, so "RP.MCPACK" counts. A bare ".mcpack" has no name before the suffix and doesn't;
// a folder's entry ends in '/' and can't match.
bool IsPackArchiveName(std::string_view name) {
    constexpr std::string_view kSuffix = ".mcpack";
    if (name.size() <= kSuffix.size())
        return false;
    const std::string_view end = name.substr(name.size() - kSuffix.size());
    return std::equal(end.begin(), end.end(), kSuffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// Why a name is refused, or nothing. The path checks come first: they are what keeps an unpack
// inside its folder.
std::optional<std::string> NameProblem(std::string_view name, const AddonLimits& limits) {
    // Joined to a folder and made canonical, a safe name still lies below it; the check on the
    // parts alone is what makes that so, this one is what the unpack relies on.
    const fs::path target("/target");
    const fs::path joined = (target / fs::path(std::string(name))).lexically_normal();
    // "../x" becomes "/x", which is "../x" seen from the target, so its first part gives it away.
    // An absolute name replaces the target when joined and ends up the same way; a name that comes
    // to the target itself gives ".".
    const fs::path below = joined.lexically_relative(target);
    if (!AddonArchive::IsSafeEntryName(name) || below.empty() || *below.begin() == ".." ||
        *below.begin() == ".") {
        return "entry \"" + Shown(name) + "\" would leave the target folder";
    }
    const std::string quoted = "entry \"" + Shown(name) + "\"";
    if (name.size() > limits.nameBytes) {
        return quoted + " has a name longer than " + std::to_string(limits.nameBytes) + " bytes";
    }
    // Counts the file's own name too: "a/b.txt" and "a/b/" both have two parts. The final '/' of a
    // folder entry starts no further part, since the loop ends there.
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

// Method numbers of the zip format, named for the refusal message only. ReadPart accepts just
// stored and deflated entries, so neither of those needs a name here.
std::string MethodName(std::int32_t method) {
    switch (method) {
        case 9:
            return "deflate64";
        case 12:
            return "bzip2";
        case 14:
            return "LZMA";
        case 93:
            return "zstandard";
        case 95:
            return "xz";
        case 98:
            return "PPMd";
        default:
            return "method " + std::to_string(method);
    }
}

// Decodes each character instead of only checking the byte pattern, because overlong forms,
// surrogates and values past 0x10FFFF have a valid pattern and are still not UTF-8.
bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int more = 0;
        char32_t min = 0, value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, min = 0x80, value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, min = 0x800, value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, value = c & 0x07;
        } else {
            return false;
        }
        // The last byte needed is at i + more and must exist: a three-byte character at 5 needs
        // bytes 6 and 7, so a text of 7 bytes is cut short.
        if (i + static_cast<size_t>(more) >= text.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        // `min` is the smallest value that needs this many bytes. The pair C0 AF decodes to 0x2F,
        // a '/', which is below 0x80 and so refused; otherwise one name could be spelled in
        // several ways.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

// Has no four-byte form: its input comes from the two code page tables, whose characters all lie
// below 0x10000. For example 0x0416 is written as D0 96.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Bytes 0x80 to 0xFF of code page 437.
constexpr char16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The letters of code page 866: А-Я а-п at 0x80, р-я at 0xE0, then Ё ё Є є Ї ї Ў ў.
std::optional<char32_t> Cp866Letter(unsigned char c) {
    static constexpr char16_t kExtra[8] = {0x0401, 0x0451, 0x0404, 0x0454,
                                           0x0407, 0x0457, 0x040E, 0x045E};
    // The lower-case letters are split in two runs: these 48 bytes give 0x0410 to 0x043F, so 0x86
    // is 0x0416, and the run from 0xE0 goes on at 0x0440.
    if (c >= 0x80 && c <= 0xAF)
        return 0x0410 + (c - 0x80);
    if (c >= 0xE0 && c <= 0xEF)
        return 0x0440 + (c - 0xE0);
    if (c >= 0xF0 && c <= 0xF7)
        return kExtra[c - 0xF0];
    // 0xB0 to 0xDF and 0xF8 upwards are not letters. A single such byte makes DecodeName read the
    // whole name as code page 437.
    return std::nullopt;
}

// header.version and the like: [1, 0, 0] or "1.0.0", as "1.0.0"; empty for anything else.
std::string VersionText(const nlohmann::json& value) {
    // A string is passed on as it stands, whether or not it looks like a version.
    if (value.is_string())
        return value.get<std::string>();
    if (!value.is_array() || value.empty())
        return {};
    std::string text;
    for (const auto& part : value) {
        // One part that isn't a whole number spoils the list: [1, "0", 0] gives an empty text, not
        // "1.0".
        if (!part.is_number_integer())
            return {};
        text += (text.empty() ? "" : ".") + std::to_string(part.get<std::int64_t>());
    }
    return text;
}

// A value of another type counts as absent, so a manifest with a number for a name is read as
// having none.
std::string StringAt(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Up to ratioFloorBytes any ratio passes, since small repetitive files pack very well. Past it,
// packed bytes of zero are refused before they can be a divisor.
bool IsOverRatio(std::uint64_t unpacked, std::uint64_t packed, const AddonLimits& limits) {
    if (unpacked <= limits.ratioFloorBytes)
        return false;
    // unpacked > ratio × packed, by division so a huge declared size can't overflow the product.
    return packed == 0 || (unpacked - 1) / packed >= limits.inflateRatio;
}

// Zip stores its numbers with the lowest byte first, so the loop runs from the last byte down: 34
// 12 gives 0x1234. `count` is at most 8.
std::uint64_t Little(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// Either fills the whole buffer or fails; reaching the end of the file early is a failure. pread
// may return less than asked, hence the loop, and leaves the descriptor's own position alone.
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

// The two sizes are upper bounds and may come from different end records.
struct DirectorySize {
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    // Where the last end record's directory offset must be rewritten to read the archive: zip
    // writing a zip64 archive to a pipe marks the offset as 64-bit and writes no 64-bit record.
    std::optional<std::pair<std::uint64_t, std::uint32_t>> repair;
};

// A directory that doesn't lie in the file before its end record can't be read by anyone: such a
// record is only bytes that look like one (in a stored file, say) and says nothing.
bool Fits(std::uint64_t offset, std::uint64_t size, std::uint64_t recordAt) {
    // Subtracts because offset + size could wrap with 64-bit values. For a record at 100, a
    // directory at 40 may have 60 bytes, not 61.
    return offset <= recordAt && size <= recordAt - offset;
}

// The largest central directory any end record in the file announces, read before the zip
// library reads (and allocates for) the one it picks. Every candidate counts, so a second, small
// record can't hide a large one. A 64-bit record's entry count counts even when its directory
// doesn't fit: the zip library makes room for that many entries before it reads them.
DirectorySize LargestDirectory(int fd, std::uint64_t fileSize) {
    // Sizes of the zip format's end record without its comment, of the 64-bit locator and of the
    // 64-bit end record.
    constexpr std::uint64_t kEnd = 22, kLocator = 20, kEnd64 = 56;
    // A comment has at most 0xFFFF bytes, so the real end record starts within the last 65557
    // bytes; 20 more take in the locator before it. This also bounds the memory used here,
    // whatever the file's size.
    constexpr std::uint64_t kWindow = 0xFFFF + kEnd + kLocator;
    const std::uint64_t start = fileSize > kWindow ? fileSize - kWindow : 0;
    std::vector<unsigned char> tail(fileSize - start);
    DirectorySize largest;
    if (!ReadAt(fd, tail.data(), tail.size(), start))
        return largest;
    // Tries every position, since a comment may itself contain the signature and nothing here
    // tells which record the library will choose.
    for (size_t i = 0; i + kEnd <= tail.size(); ++i) {
        const unsigned char* end = tail.data() + i;
        if (std::memcmp(end, "PK\5\6", 4) != 0)
            continue;
        const std::uint64_t at = start + i;
        if (Fits(Little(end + 16, 4), Little(end + 12, 4), at)) {
            // The record gives its entry count twice, for this disk and in total. The two can
            // disagree, so the larger one counts.
            largest.entries = std::max({largest.entries, Little(end + 8, 2), Little(end + 10, 2)});
            largest.bytes = std::max(largest.bytes, Little(end + 12, 4));
        }
        // The locator sits directly before the end record. It is read from the file because a
        // record near the front of `tail` can have it before the tail begins.
        std::array<unsigned char, kLocator> locator{};
        const bool hasLocator = at >= kLocator &&
                                ReadAt(fd, locator.data(), kLocator, at - kLocator) &&
                                std::memcmp(locator.data(), "PK\6\7", 4) == 0;
        // The repair case: the offset is all ones, no locator explains it, and the comment ends
        // exactly at the end of the file. The directory must then end where this record starts,
        // which the signature of its first entry confirms.
        const std::uint64_t size = Little(end + 12, 4);
        std::array<unsigned char, 4> first{};
        if (!hasLocator && Little(end + 16, 4) == 0xFFFFFFFF &&
            at + kEnd + Little(end + 20, 2) == fileSize && size <= at &&
            ReadAt(fd, first.data(), 4, at - size) && std::memcmp(first.data(), "PK\1\2", 4) == 0) {
            largest.entries = std::max({largest.entries, Little(end + 8, 2), Little(end + 10, 2)});
            largest.bytes = std::max(largest.bytes, size);
            // The directory starts `size` bytes before the record. With the record at 5000 and 300
            // directory bytes, the four bytes at 5016 are to read 4700.
            largest.repair.emplace(at + 16, static_cast<std::uint32_t>(at - size));
        }
        if (!hasLocator)
            continue;
        const std::uint64_t offset = Little(locator.data() + 8, 8);
        std::array<unsigned char, kEnd64> record{};
        // The length is compared first, so the subtraction after it can't wrap in a file shorter
        // than the record.
        if (fileSize < kEnd64 || offset > fileSize - kEnd64 ||
            !ReadAt(fd, record.data(), kEnd64, offset) ||
            std::memcmp(record.data(), "PK\6\6", 4) != 0) {
            continue;
        }
        // In the 64-bit record the two entry counts are at 24 and 32, the directory's size at 40
        // and its offset at 48.
        largest.entries = std::max(
            {largest.entries, Little(record.data() + 24, 8), Little(record.data() + 32, 8)});
        if (Fits(Little(record.data() + 48, 8), Little(record.data() + 40, 8), offset))
            largest.bytes = std::max(largest.bytes, Little(record.data() + 40, 8));
    }
    return largest;
}

// The archive's file with four bytes rewritten, as the zip library reads it.
struct PatchedFile {
    int fd;
    std::uint64_t size;
    // Position in the file of the first replaced byte. The file on disk is not changed;
    // ReadPatched swaps the bytes in what it hands out.
    std::uint64_t at;
    std::array<unsigned char, 4> bytes;
    // The read position. The seek helper refuses one outside the file, so size - offset can't wrap
    // in a read.
    std::uint64_t offset = 0;
    zip_error_t error;
};

// The callback through which libzip does everything with this source. It reports failure as -1 and
// leaves the reason in file->error, which libzip fetches with ZIP_SOURCE_ERROR.
zip_int64_t ReadPatched(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* file = static_cast<PatchedFile*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            file->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Clipped to what is left; a read at the end returns 0, which libzip takes as the end
            // of the file.
            const std::uint64_t count = std::min<std::uint64_t>(length, file->size - file->offset);
            auto* out = static_cast<unsigned char*>(data);
            if (!ReadAt(file->fd, out, count, file->offset)) {
                zip_error_set(&file->error, ZIP_ER_READ, errno);
                return -1;
            }
            // Each byte is placed by itself because the four can straddle two reads. With `at`
            // 5016, a read of 5000 to 5017 gets the first two, and the next read starts with the
            // other two.
            for (std::uint64_t k = 0; k < 4; ++k) {
                if (file->at + k >= file->offset && file->at + k < file->offset + count)
                    out[file->at + k - file->offset] = file->bytes[k];
            }
            file->offset += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = file->size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&file->error, data, length);
        // The source owns the descriptor and this object, and both end here. Nothing may use
        // `state` after this command.
        case ZIP_SOURCE_FREE:
            ::close(file->fd);
            zip_error_fini(&file->error);
            delete file;
            return 0;
        case ZIP_SOURCE_SEEK: {
            // Works out the new position from the start, the current place or the end, whichever
            // the request in `data` names.
            const zip_int64_t offset = zip_source_seek_compute_offset(file->offset, file->size,
                                                                      data, length, &file->error);
            if (offset < 0)
                return -1;
            file->offset = static_cast<std::uint64_t>(offset);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(file->offset);
        case ZIP_SOURCE_SUPPORTS:
            // Lists no writing commands, which makes the source read-only. Seeking is needed
            // because a zip's directory is at its end; -1 closes the list.
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&file->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// Opens the zip on `fd`, which it then owns, with the end record repaired if it needs it.
zip_t* OpenZip(int fd, std::uint64_t fileSize, const DirectorySize& directory, int& code) {
    // If this fails the descriptor still belongs to the caller, while the repaired way below
    // closes it on failure. ReadPart relies on this difference.
    if (!directory.repair)
        return zip_fdopen(fd, ZIP_RDONLY, &code);
    auto* file = new PatchedFile{fd, fileSize, directory.repair->first, {}, 0, {}};
    // Lowest byte first, as the format stores it: 4700 is 0x125C and becomes 5C 12 00 00.
    for (int k = 0; k < 4; ++k)
        file->bytes[k] = static_cast<unsigned char>((directory.repair->second >> (8 * k)) & 0xFF);
    zip_error_init(&file->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(ReadPatched, file, &error);
    if (!source) {
        // No source has taken over `file`, so the callback is called directly to close the
        // descriptor and delete the object.
        ReadPatched(file, nullptr, 0, ZIP_SOURCE_FREE);
        code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        return nullptr;
    }
    // Takes over the source only on success. On failure it is freed here, which runs
    // ZIP_SOURCE_FREE and so closes the descriptor.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!zip)
        zip_source_free(source);
    return zip;
}

// Reads a whole entry of at most `limit` bytes; the read stops one byte past either bound, so
// what the archive claims is never what decides how much is inflated.
bridge::Result<std::string> ReadSmallEntry(zip_t* zip, zip_uint64_t index, std::uint64_t declared,
                                           std::uint64_t limit) {
    using R = bridge::Result<std::string>;
    // The failure texts name neither file nor entry; callers put both in front, giving "a.mcaddon:
    // manifest.json is larger than ...".
    if (declared > limit)
        return R::Fail("is larger than " + std::to_string(limit) + " bytes");
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file)
        return R::Fail(zip_strerror(zip));
    std::string text;
    std::string failure;
    std::array<char, kChunk> buffer;
    for (;;) {
        // With 10 bytes declared and 10 read, this still asks for one more: getting none is the
        // proper end, getting one shows the declared size is too small. Reading up to the end is
        // also what lets the library check the CRC.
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
    // The entry is closed on every path, but an error from closing counts only if nothing failed
    // earlier, since the first failure is the cause.
    if (int code = zip_fclose(file); code != 0 && failure.empty())
        failure = ZipErrorText(code);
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
        // Both an error and the end leave the loop; only the error throws away the text read so
        // far.
        failed = n < 0;
        if (n <= 0)
            break;
        text.append(buffer.data(), static_cast<size_t>(n));
    }
    // The close code is not used: a read that stopped at the limit hasn't reached the end, where
    // size and CRC are settled.
    zip_fclose(file);
    return failed ? std::nullopt : std::optional<std::string>(std::move(text));
}

// Accepts only hex digits with dashes at 8, 13, 18 and 23. ExtractPacks uses the uuid as a folder
// name, so this is also what keeps '/' and ".." out of it.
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
    // The folder becomes part of the unpack path, so it is taken from this table and never from
    // the manifest's own text.
    struct Kind {
        std::string_view type;
        std::string_view folder;
    };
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
        // The '=' must follow the key at once, so the key "pack" doesn't match "pack.name=My
        // Pack". The first matching line wins.
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != '=')
            continue;
        std::string_view value = line.substr(key.size() + 1);
        // Cuts the comment first and trims afterwards: "My Pack \t## note" becomes "My Pack " and
        // then "My Pack". The '\r' comes from files with Windows line ends.
        value = value.substr(0, std::min(value.find("\t#"), value.size()));
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.remove_suffix(1);
        return std::string(value);
    }
    return std::nullopt;
}

using Clock = std::chrono::steady_clock;

// One zip file: the archive itself, or a copy of a pack archive inside it.
struct Part {
    // Owned by the part. The destructor discards instead of closing because nothing is ever
    // changed, so there is nothing to write back.
    zip_t* zip = nullptr;
    std::string shown;  // how messages name it: "a.mcaddon", or "a.mcaddon: RP.mcpack"
    std::string entry;  // the pack archive entry it was copied from; empty for the archive
    // Stays empty for Finder's metadata, which is checked and counted like the rest but then
    // skipped by extraction.
    std::vector<std::string> names;    // as UTF-8, per entry
    // Used as the bound when an entry is inflated later; an entry that yields more or fewer bytes
    // fails.
    std::vector<std::uint64_t> sizes;  // declared, per entry
    std::unordered_map<std::string, zip_uint64_t> byName;
    ~Part() {
        if (zip)
            zip_discard(zip);
    }
};

// What the archive and its pack archives have used of the limits so far.
struct Budget {
    // Counts over all parts, so pack archives that are each within a limit but exceed it together
    // are refused.
    std::uint64_t entries = 0;
    std::uint64_t directoryBytes = 0;
    std::uint64_t unpacked = 0;
};

// Entry indexes of one zip. `roots` and `manifests` run in parallel: roots[k] is the folder of the
// manifest at manifests[k].
struct Listing {
    std::vector<std::string> roots;  // of the manifests, in the archive's order
    std::vector<zip_uint64_t> manifests;
    std::vector<zip_uint64_t> packArchives;
};

std::string TooLong(const AddonLimits& limits) {
    return "the import took longer than " +
           std::to_string(
               std::chrono::duration_cast<std::chrono::seconds>(limits.importTime).count()) +
           " s";
}

// Opens one zip file and checks every entry of it against what the limits have left.
bridge::Result<Listing> ReadPart(const fs::path& path, Part& part, const AddonLimits& limits,
                                 Budget& budget) {
    using R = bridge::Result<Listing>;
    const std::string& file = part.shown;
    const auto notAnAddon = [&](const std::string& why) {
        return R::Fail(file + " is not an add-on archive: " + why);
    };

    // The system would open the path up to its NUL: another file than the one named.
    if (path.native().find('\0') != std::string::npos)
        return R::Fail("cannot read a path that holds a NUL byte");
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
        // The reason is put together before the close, which may itself change errno.
        std::string reason = fd < 0 ? std::strerror(errno) : "not a file";
        if (fd >= 0)
            ::close(fd);
        return R::Fail("cannot read " + path.string() + ": " + reason);
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    // For refusals while this function still owns the descriptor. Once OpenZip has been called,
    // closing is the business of the zip or of the branch for its failure.
    auto refuse = [&](const std::string& reason) {
        ::close(fd);
        return R::Fail(reason);
    };
    if (fileSize > limits.archiveBytes) {
        return refuse(file + " is larger than " + std::to_string(limits.archiveBytes) + " bytes");
    }
    const DirectorySize directory = LargestDirectory(fd, fileSize);
    // Compares with what is left, and the min keeps that from wrapping when the budget is used up.
    // With a limit of 1000 and 990 entries counted, 10 more pass and 11 don't.
    if (directory.entries > limits.entries - std::min(budget.entries, limits.entries))
        return refuse(file + " has more than " + std::to_string(limits.entries) + " entries");
    if (directory.bytes > limits.centralDirectoryBytes -
                              std::min(budget.directoryBytes, limits.centralDirectoryBytes)) {
        return refuse(file + "'s central directory is larger than " +
                      std::to_string(limits.centralDirectoryBytes) + " bytes");
    }
    // Only the bytes are charged here. The entry count found so far is just an upper bound, so the
    // budget gets the library's own count further down.
    budget.directoryBytes += directory.bytes;

    int code = 0;
    // On success the zip owns the descriptor, so what was checked is what is read. Its own
    // consistency check refuses zip64 and streamed archives that are sound; what it would catch
    // that matters here (two entries of one name) is checked below, a damaged entry fails its
    // CRC when it is read.
    zip_t* zip = OpenZip(fd, fileSize, directory, code);
    if (!zip) {
        // After a failed repaired open the descriptor is already closed; a second close could hit
        // a file that has been given the same number since.
        if (!directory.repair)
            ::close(fd);
        // These two codes speak about the content. The others are read errors or the like and say
        // nothing about whether it is an add-on.
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
            return notAnAddon(ZipErrorText(code));
        return R::Fail("cannot read " + path.string() + ": " + ZipErrorText(code));
    }
    // Handed over at once, so every return from here on leaves the closing to the part's
    // destructor.
    part.zip = zip;

    const zip_int64_t count = zip_get_num_entries(zip, 0);
    // The budget can't exceed the limit here, since it only grows after this check has passed, so
    // the subtraction is sound.
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.entries - budget.entries)
        return R::Fail(file + " has more than " + std::to_string(limits.entries) + " entries");
    budget.entries += static_cast<std::uint64_t>(count);
    part.sizes.resize(static_cast<size_t>(count));
    part.names.resize(static_cast<size_t>(count));

    Listing listing;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
        const char* strict = zip_get_name(zip, index, ZIP_FL_ENC_STRICT);
        // Both sizes are required because the limits and the ratio below are worked out from them.
        if (!raw || !strict || zip_stat_index(zip, index, 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE)) {
            return R::Fail(file + ": " + zip_strerror(zip));
        }
        // Strictly read, a name not flagged as UTF-8 is converted from code page 437, so only a
        // flagged one comes back as stored.
        const std::string_view rawName = raw;
        // A plain ASCII name also compares equal and so counts as flagged, which changes nothing,
        // since ASCII is valid UTF-8.
        auto decoded = AddonArchive::DecodeName(rawName, rawName == strict);
        // Decoding the name a second time as unflagged can't fail, because every byte has a
        // character in code page 437. That gives the message something to show.
        if (!decoded) {
            return R::Fail(file + ": entry \"" + Shown(*AddonArchive::DecodeName(rawName, false)) +
                           "\" is marked UTF-8 but is not");
        }
        const std::string& name = *decoded;
        if (auto problem = NameProblem(name, limits))
            return R::Fail(file + ": " + *problem);
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            return R::Fail(file + ": " + Shown(name) +
                           " is encrypted; encrypted entries are not supported");
        }
        // Named one by one because libzip may be built with further methods; this way what is
        // accepted doesn't depend on the build.
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE &&
            stat.comp_method != ZIP_CM_DEFLATE) {
            return R::Fail(file + ": " + Shown(name) + " is compressed with " +
                           MethodName(stat.comp_method) + ", which is not supported");
        }
        if (IsOverRatio(stat.size, stat.comp_size, limits)) {
            return R::Fail(file + ": " + Shown(name) + " inflates " + std::to_string(stat.size) +
                           " bytes from " + std::to_string(stat.comp_size) + " (more than " +
                           std::to_string(limits.inflateRatio) + " times)");
        }
        // Compares decoded names, so two differently stored names that decode alike count as one.
        // With duplicates, a lookup by name and an extraction by index could give different
        // content.
        if (!part.byName.emplace(name, index).second)
            return notAnAddon("two entries have the name \"" + Shown(name) + "\"");
        part.sizes[index] = stat.size;
        // Saturates rather than wraps: any sum this large is refused below.
        total = stat.size > UINT64_MAX - total ? UINT64_MAX : total + stat.size;
        // Skipped only after all checks, so metadata still counts against the limits. Without
        // this, a resource fork such as "__MACOSX/._RP.mcpack" would be taken for a pack archive.
        if (IsMacMetadata(name))
            continue;
        if (auto root = ManifestRoot(name)) {
            listing.roots.push_back(std::move(*root));
            listing.manifests.push_back(index);
        } else if (IsPackArchiveName(name)) {
            listing.packArchives.push_back(index);
        }
        part.names[index] = name;
    }
    // Checked against what earlier parts have left. The sum for the message saturates like `total`
    // does.
    if (total > limits.unpackedBytes - std::min(budget.unpacked, limits.unpackedBytes)) {
        const std::uint64_t all =
            total > UINT64_MAX - budget.unpacked ? UINT64_MAX : total + budget.unpacked;
        return R::Fail(file + " unpacks to " + std::to_string(all) + " bytes, more than " +
                       std::to_string(limits.unpackedBytes));
    }
    budget.unpacked += total;
    // The same ratio for the zip as a whole, measured by the file's real size. Entries that point
    // at the same packed bytes each pass their own check, but here those bytes count once.
    if (IsOverRatio(total, fileSize, limits)) {
        return R::Fail(file + " unpacks to " + std::to_string(total) + " bytes from " +
                       std::to_string(fileSize) + " (more than " +
                       std::to_string(limits.inflateRatio) + " times)");
    }
    return R::Ok(std::move(listing));
}

// Copies a pack archive out of `from`, streamed and stopped one byte past its declared size.
bridge::Result<void> CopyEntry(const Part& from, zip_uint64_t index, const fs::path& to,
                               Clock::time_point deadline, const AddonLimits& limits) {
    using R = bridge::Result<void>;
    const std::string& name = from.names[index];
    zip_file_t* in = zip_fopen_index(from.zip, index, 0);
    if (!in)
        return R::Fail(from.shown + ": " + Shown(name) + ": " + zip_strerror(from.zip));
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        // Saved before zip_fclose, which may change errno.
        std::string reason = std::strerror(errno);
        zip_fclose(in);
        return R::Fail("cannot write " + to.string() + ": " + reason);
    }
    const std::uint64_t declared = from.sizes[index];
    std::uint64_t written = 0;
    std::string failure;
    std::vector<char> buffer(kChunk);
    for (;;) {
        // Looked at for every chunk, so a single large entry can't run past the deadline by much.
        if (Clock::now() > deadline) {
            failure = TooLong(limits);
            break;
        }
        // One byte past the declared size is enough to know it lies.
        const std::uint64_t room = declared - written + 1;
        zip_int64_t n = zip_fread(in, buffer.data(), std::min<std::uint64_t>(room, kChunk));
        if (n < 0) {
            failure = from.shown + ": " + Shown(name) + ": " + zip_file_strerror(in);
            break;
        }
        if (n == 0)
            break;
        written += static_cast<std::uint64_t>(n);
        if (written > declared) {
            failure = from.shown + ": " + Shown(name) + " inflates past its declared size of " +
                      std::to_string(declared) + " bytes";
            break;
        }
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            failure = "cannot write " + to.string() + ": " + std::strerror(errno);
            break;
        }
    }
    // Both files are closed whatever happened, and the first failure is the one reported.
    if (int code = zip_fclose(in); code != 0 && failure.empty())
        failure = from.shown + ": " + Shown(name) + ": " + ZipErrorText(code);
    // fclose writes out what is still buffered, so a full disk may only show here.
    if (std::fclose(out) != 0 && failure.empty())
        failure = "cannot write " + to.string() + ": " + std::strerror(errno);
    if (failure.empty() && written < declared)
        failure = from.shown + ": " + Shown(name) + " is shorter than its declared size";
    return failure.empty() ? R::Ok() : R::Fail(failure);
}

}  // namespace

// What the object keeps between Open and later reads. The open zips are in here, which keeps the
// zip library's types out of the AddonArchive class itself.
struct AddonArchive::Archive {
    AddonLimits limits;
    // A point in time, not a remaining duration: time that passes between Open and ExtractPacks
    // counts too.
    Clock::time_point deadline;
    // The archive itself comes first, then its pack archives in the order they were read. Open
    // relies on front() being the archive.
    std::vector<std::unique_ptr<Part>> parts;
    fs::path ownScratch;  // made by the archive, removed with it
    ~Archive() {
        // Closes the zips before the folder goes, since the copies in it are still open through
        // them.
        parts.clear();
        if (!ownScratch.empty()) {
            // A destructor has no one to report a failed removal to, and must not throw.
            std::error_code ignored;
            fs::remove_all(ownScratch, ignored);
        }
    }
};

// These are defined here because unique_ptr can destroy an Archive only where the type is
// complete.
AddonArchive::AddonArchive(std::unique_ptr<Archive> archive) : m_archive(std::move(archive)) {}
AddonArchive::AddonArchive(AddonArchive&&) noexcept = default;
AddonArchive& AddonArchive::operator=(AddonArchive&&) noexcept = default;
AddonArchive::~AddonArchive() = default;

bool AddonArchive::IsSafeEntryName(std::string_view name) {
    if (name.empty())
        return false;
    // A folder's entry ends in '/': that one empty part is no path of its own.
    const std::string_view path = name.back() == '/' ? name.substr(0, name.size() - 1) : name;
    if (path.empty())
        return false;
    size_t start = 0;
    // Runs once more when start equals the size, so that an empty last part is seen: "a//" loses
    // one '/' and leaves "a/", whose second part is empty. A leading '/' gives an empty first part
    // and is refused the same way.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        // A drive prefix such as "C:" is refused in any part, not just the first.
        if (part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0])))
            return false;
        for (char c : part) {
            const auto byte = static_cast<unsigned char>(c);
            // A backslash is an ordinary character here but a separator on Windows, so "..\\x"
            // would otherwise pass as one harmless part.
            if (c == '\\' || byte < 0x20 || byte == 0x7F)
                return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> AddonArchive::DecodeName(std::string_view raw, bool flagged) {
    // Valid UTF-8 is taken as such even without the flag, since not every zip tool sets it.
    if (IsUtf8(raw))
        return std::string(raw);
    if (flagged)
        return std::nullopt;
    // Windows' own zip writes names in the system's DOS code page and flags none. A Russian
    // system's is 866, whose letters sit where 437's accented letters and Greek are; a name
    // whose every byte past ASCII is a letter of 866 is read as 866, since file names of packs
    // are ASCII by convention and a Cyrillic one is what a Russian system adds.
    const bool cyrillic = std::all_of(raw.begin(), raw.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 || Cp866Letter(byte);
    });
    // The choice is made for the whole name, never byte by byte. A lone 0x8F becomes 0x041F by
    // 866; next to 0xB0, which is no letter, the name falls to 437 and 0x8F becomes 0x00C5.
    std::string text;
    for (char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            text.push_back(c);
        else
            AppendUtf8(text, cyrillic ? *Cp866Letter(byte) : kCp437[byte - 0x80]);
    }
    return text;
}

bridge::Result<PackManifest> AddonArchive::ParseManifest(std::string_view text, int maxDepth) {
    using R = bridge::Result<PackManifest>;
    using nlohmann::json;
    // A byte order mark, as editors on Windows save one, the parser skips by itself.
    bool tooDeep = false;
    // Discarding what lies deeper keeps both the parse and the document small.
    json::parser_callback_t limitDepth = [&](int depth, json::parse_event_t, json&) {
        // Remembered separately because dropping a deep value leaves a document that may look
        // complete; without the flag such a manifest would be read with parts missing.
        if (depth > maxDepth)
            tooDeep = true;
        return depth <= maxDepth;
    };
    // Without exceptions a syntax error gives a discarded value. That is not an object, so the
    // check below reports it.
    json document = json::parse(text, limitDepth, /*allow_exceptions=*/false,
                                /*ignore_comments=*/true);
    if (tooDeep)
        return R::Fail("nested deeper than " + std::to_string(maxDepth) + " levels");
    if (!document.is_object())
        return R::Fail("not a JSON object");
    auto header = document.find("header");
    auto modules = document.find("modules");
    if (header == document.end() || !header->is_object())
        return R::Fail("no header");
    // Emptiness is tested before front(), which an empty array doesn't allow.
    if (modules == document.end() || !modules->is_array() || modules->empty() ||
        !modules->front().is_object()) {
        return R::Fail("no modules");
    }
    // Only the first module decides what kind of pack this is; later modules are not looked at.
    auto type = modules->front().find("type");
    if (type == modules->front().end() || !type->is_string())
        return R::Fail("no module type");
    auto uuid = header->find("uuid");
    if (uuid == header->end() || !uuid->is_string() || !IsUuid(uuid->get_ref<const std::string&>()))
        return R::Fail("header.uuid is not a UUID");

    PackManifest manifest;
    manifest.uuid = uuid->get<std::string>();
    // Lower case makes equal UUIDs compare equal, both in Open's check for duplicates and against
    // the dependencies of other packs.
    std::transform(manifest.uuid.begin(), manifest.uuid.end(), manifest.uuid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    manifest.type = type->get<std::string>();
    manifest.kind = KindOf(manifest.type);
    if (manifest.kind.empty())
        return R::Fail("unknown pack type \"" + Shown(manifest.type) + "\"");
    manifest.name = StringAt(*header, "name");
    manifest.description = StringAt(*header, "description");
    if (auto format = document.find("format_version");
        format != document.end() && format->is_number_integer()) {
        // Clamped before narrowing to int: -1 becomes 0 and 3000000000 becomes 2147483647. A
        // missing or non-integer value leaves the field's default.
        manifest.formatVersion = static_cast<int>(std::clamp<std::int64_t>(
            format->get<std::int64_t>(), 0, std::numeric_limits<int>::max()));
    }
    if (auto version = header->find("version"); version != header->end())
        manifest.version = VersionText(*version);
    if (auto engine = header->find("min_engine_version"); engine != header->end())
        manifest.minEngineVersion = VersionText(*engine);
    if (auto dependencies = document.find("dependencies");
        dependencies != document.end() && dependencies->is_array()) {
        // Dependencies are read leniently: an entry that is no object, or names neither a uuid nor
        // a module, is left out without failing the manifest. The uuid's form isn't checked.
        for (const json& dependency : *dependencies) {
            if (!dependency.is_object())
                continue;
            PackDependency entry{
                StringAt(dependency, "uuid"), StringAt(dependency, "module_name"), {}};
            std::transform(entry.uuid.begin(), entry.uuid.end(), entry.uuid.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (auto version = dependency.find("version"); version != dependency.end())
                entry.version = VersionText(*version);
            if (!entry.uuid.empty() || !entry.moduleName.empty())
                manifest.dependencies.push_back(std::move(entry));
        }
    }
    return R::Ok(std::move(manifest));
}

bridge::Result<AddonArchive> AddonArchive::Open(const fs::path& path, const AddonLimits& limits,
                                                const fs::path& scratch) {
    using R = bridge::Result<AddonArchive>;
    // Made first, so that any failing return below closes the parts gathered so far and removes a
    // temporary folder through its destructor.
    auto archive = std::make_unique<Archive>();
    archive->limits = limits;
    archive->deadline = Clock::now() + limits.importTime;
    Budget budget;
    std::vector<AddonPack> packs;

    // The packs of one part, from its manifests: a manifest inside another pack's folder
    // belongs to that pack.
    auto readPacks = [&](const Part& part, const Listing& listing) -> bridge::Result<void> {
        using V = bridge::Result<void>;
        const std::string& file = part.shown;
        std::vector<size_t> order(listing.roots.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Shortest root first, so an outer folder is a pack before anything inside it is looked
        // at: "RP/sub", "RP", "BP" becomes "RP", "BP", "RP/sub", and the last is then found to be
        // nested. Roots of equal length keep the archive's order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return listing.roots[a].size() < listing.roots[b].size();
        });
        // Nesting is judged only among packs of this part. Roots are relative to their own zip,
        // and an empty root from another one would seem to hold everything.
        const size_t first = packs.size();
        for (size_t index : order) {
            const std::string& root = listing.roots[index];
            bool nested =
                std::any_of(packs.begin() + static_cast<std::ptrdiff_t>(first), packs.end(),
                            [&](const AddonPack& pack) { return IsWithin(root, pack.root); });
            if (nested)
                continue;
            if (packs.size() >= limits.packs)
                return V::Fail(file + " has more than " + std::to_string(limits.packs) + " packs");
            const std::string entry = InPack(root, kManifest);
            const zip_uint64_t at = listing.manifests[index];
            auto text = ReadSmallEntry(part.zip, at, part.sizes[at], limits.manifestBytes);
            if (!text)
                return V::Fail(file + ": " + entry + " " + text.Error());
            auto manifest = ParseManifest(text.Value(), limits.manifestDepth);
            if (!manifest) {
                return V::Fail(file + ": " + entry +
                               " is not a pack manifest: " + manifest.Error());
            }
            // Compares with the packs of all parts, since two packs of one uuid and kind would be
            // unpacked into the same folder.
            for (const AddonPack& other : packs) {
                if (other.uuid == manifest.Value().uuid)
                    return V::Fail(file + ": two packs have the uuid " + other.uuid);
            }
            AddonPack pack;
            // Assigns only the manifest's share of the pack; the fields that say where it lies are
            // set below.
            static_cast<PackManifest&>(pack) = std::move(manifest.Value());
            pack.archive = part.entry;
            pack.root = root;
            if (part.byName.count(InPack(root, kIcon)))
                pack.icon = std::string(kIcon);
            // A name without a space is a key of the pack's language file, as the game reads it.
            const bool isKey = !pack.name.empty() && pack.name.find(' ') == std::string::npos;
            auto names = part.byName.find(InPack(root, kNameFile));
            if (isKey && names != part.byName.end()) {
                // Its name line comes first; a long file of a big pack is read no further.
                auto lang = ReadPrefix(part.zip, names->second, limits.manifestBytes);
                // If the file can't be read or lacks the key, the key itself stays as the name. An
                // empty value leaves the name empty, and the uuid steps in below.
                if (auto value = lang ? LangValue(*lang, pack.name) : std::nullopt)
                    pack.name = std::move(*value);
            }
            if (pack.name.empty())
                pack.name = pack.uuid;
            packs.push_back(std::move(pack));
        }
        return V::Ok();
    };
    // Pack archives that lie outside every pack folder of the part.
    auto looseArchives = [&](const Part& part, const Listing& listing) {
        std::vector<zip_uint64_t> loose;
        for (zip_uint64_t index : listing.packArchives) {
            const std::string& name = part.names[index];
            // A pack archive inside a pack's folder is content of that pack and is extracted as a
            // plain file. The archive name is compared too, because equal roots in different zips
            // are different folders.
            const bool inPack = std::any_of(packs.begin(), packs.end(), [&](const AddonPack& p) {
                return p.archive == part.entry && IsWithin(name, p.root);
            });
            if (!inPack)
                loose.push_back(index);
        }
        return loose;
    };

    auto outer = std::make_unique<Part>();
    outer->shown = path.filename().string();
    auto listing = ReadPart(path, *outer, limits, budget);
    if (!listing)
        return R::Fail(listing.Error());
    // Copied because `outer` is moved into the archive below.
    const std::string file = outer->shown;
    if (auto read = readPacks(*outer, listing.Value()); !read)
        return R::Fail(read.Error());
    const std::vector<zip_uint64_t> inner = looseArchives(*outer, listing.Value());
    if (packs.empty() && inner.empty())
        return R::Fail(file + " is not an add-on archive: no pack manifest");
    archive->parts.push_back(std::move(outer));

    fs::path folder = scratch;
    if (!inner.empty() && folder.empty()) {
        // mkdtemp replaces the X's in place and creates the folder, so `pattern` holds the real
        // path afterwards.
        std::string pattern = (fs::temp_directory_path() / "addon-archive-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return R::Fail("cannot make a temporary folder: " + std::string(std::strerror(errno)));
        // Recorded before anything is written into it, so a failure later on still removes it.
        folder = archive->ownScratch = pattern;
    } else if (!inner.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            return R::Fail("cannot write " + folder.string() + ": " + error.message());
    }
    for (size_t n = 0; n < inner.size(); ++n) {
        const Part& from = *archive->parts.front();
        const std::string& entry = from.names[inner[n]];
        // The zip library needs a file it can seek in, which a compressed entry isn't, hence the
        // copy. Its name is a number: no name from the archive reaches the scratch folder, and two
        // entries called "RP.mcpack" in different folders don't collide.
        const fs::path copy = folder / (std::to_string(n) + ".mcpack");
        if (auto copied = CopyEntry(from, inner[n], copy, archive->deadline, limits); !copied)
            return R::Fail(copied.Error());
        auto part = std::make_unique<Part>();
        part->shown = file + ": " + Shown(entry);
        part->entry = entry;
        auto read = ReadPart(copy, *part, limits, budget);
        if (!read)
            return R::Fail(read.Error());
        const size_t before = packs.size();
        if (auto found = readPacks(*part, read.Value()); !found)
            return R::Fail(found.Error());
        // Only one level is opened. Failing here, rather than passing over them, keeps packs from
        // going missing without a word.
        if (!looseArchives(*part, read.Value()).empty()) {
            return R::Fail(part->shown +
                           " holds pack archives of its own; packs nested more than one level "
                           "deep are not supported");
        }
        // Every loose pack archive must yield a pack; one without a manifest fails the whole
        // archive.
        if (packs.size() == before)
            return R::Fail(part->shown + " is not an add-on archive: no pack manifest");
        archive->parts.push_back(std::move(part));
    }

    AddonArchive result(std::move(archive));
    result.m_packs = std::move(packs);
    // Totals over all zips. A pack archive counts both as an entry of the outer zip and through
    // its own entries, and so do its bytes.
    result.m_entryCount = budget.entries;
    result.m_unpackedBytes = budget.unpacked;
    return R::Ok(std::move(result));
}

bridge::Result<void> AddonArchive::ExtractPacks(const fs::path& folder) const {
    using R = bridge::Result<void>;
    const AddonLimits& limits = m_archive->limits;
    std::vector<char> buffer(kChunk);
    for (const auto& part : m_archive->parts) {
        zip_t* zip = part->zip;
        const std::string& file = part->shown;
        for (size_t index = 0; index < part->sizes.size(); ++index) {
            // Checked per entry as well, because folders and empty files never get far in the
            // chunk loop.
            if (Clock::now() > m_archive->deadline)
                return R::Fail(TooLong(limits));
            // Finder's metadata has no name here: it is no pack content.
            const std::string& name = part->names[index];
            if (name.empty())
                continue;
            // At most one pack matches, since Open left out packs nested in others. Entries
            // outside every pack, such as a readme or a loose pack archive, find none and are not
            // written.
            auto pack = std::find_if(m_packs.begin(), m_packs.end(), [&](const AddonPack& p) {
                return p.archive == part->entry && IsWithin(name, p.root);
            });
            if (pack == m_packs.end())
                continue;
            // The extra 1 skips the '/': with root "RP", "RP/texts/a.lang" becomes "texts/a.lang"
            // and the folder entry "RP/" becomes empty, which needs no target of its own.
            const std::string relative =
                pack->root.empty() ? name : name.substr(pack->root.size() + 1);
            if (relative.empty() || relative == "/")
                continue;
            // Each piece was checked before: the kind comes from KindOf's table, the uuid passed
            // IsUuid and the name passed NameProblem.
            const fs::path target = folder / pack->kind / pack->uuid / relative;
            std::error_code error;
            if (name.back() == '/') {
                fs::create_directories(target, error);
                if (error)
                    return R::Fail("cannot write " + target.string() + ": " + error.message());
                continue;
            }
            // A zip need not list a folder before the files in it, or at all.
            fs::create_directories(target.parent_path(), error);
            if (error) {
                return R::Fail("cannot write " + target.parent_path().string() + ": " +
                               error.message());
            }

            zip_file_t* in = zip_fopen_index(zip, index, 0);
            if (!in)
                return R::Fail(file + ": " + name + ": " + zip_strerror(zip));
            std::FILE* out = std::fopen(target.c_str(), "wb");
            if (!out) {
                std::string reason = std::strerror(errno);
                zip_fclose(in);
                return R::Fail("cannot write " + target.string() + ": " + reason);
            }
            const std::uint64_t declared = part->sizes[index];
            std::uint64_t written = 0;
            std::string failure;
            for (;;) {
                // Checked inside the entry too, with the failure stored instead of returned so
                // that both files are closed below.
                if (Clock::now() > m_archive->deadline) {
                    failure = TooLong(limits);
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
            // Same order as in CopyEntry: close both, keep the first failure, then compare the
            // length.
            if (int code = zip_fclose(in); code != 0 && failure.empty())
                failure = file + ": " + name + ": " + ZipErrorText(code);
            if (std::fclose(out) != 0 && failure.empty())
                failure = "cannot write " + target.string() + ": " + std::strerror(errno);
            if (failure.empty() && written < declared)
                failure = file + ": " + Shown(name) + " is shorter than its declared size";
            // The first failing entry ends the extraction; files written before it stay in
            // `folder`.
            if (!failure.empty())
                return R::Fail(failure);
        }
    }
    return R::Ok();
}

bridge::Result<std::string> AddonArchive::ReadPackFile(const AddonPack& pack,
                                                       std::string_view relative,
                                                       std::uint64_t limit) const {
    using R = bridge::Result<std::string>;
    for (const auto& part : m_archive->parts) {
        // Part::entry is empty for the archive itself, as is the `archive` of a pack that lies
        // directly in it, so one comparison serves both cases.
        if (part->entry != pack.archive)
            continue;
        const std::string name = InPack(pack.root, relative);
        // `relative` is only looked up among the names of the zip, exactly and with case, and
        // never becomes a path on disk. A ".." in it simply finds nothing.
        auto found = part->byName.find(name);
        if (found == part->byName.end())
            return R::Fail(part->shown + ": no " + Shown(name));
        auto text = ReadSmallEntry(part->zip, found->second, part->sizes[found->second], limit);
        if (!text)
            return R::Fail(part->shown + ": " + Shown(name) + " " + text.Error());
        return text;
    }
    // Reached when the pack names a zip that this object doesn't hold, such as a pack taken from
    // another AddonArchive.
    return R::Fail("no pack archive " + Shown(pack.archive));
}

}  // namespace desktop

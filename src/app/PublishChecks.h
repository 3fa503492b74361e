#pragma once

// The checks of `publish check` that look at one file or one value of a showcase each. `where`
// names the file or the config field the finding is about; findings go to the report.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/PublishReport.h"

namespace publish {

// A fresh folder under the system's temporary folder, removed with everything in it; Path() is
// empty when none could be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& purpose);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

enum class PictureRole { Icon, Cover, Screenshot };

// Pictures are PNG files of a size the app and the stores take; the icon is square.
inline constexpr int kMinIconSide = 512;
inline constexpr int kMinScreenshotSide = 320;
inline constexpr int kMinCoverWidth = 320;
// The first bytes are all a picture's format and size need.
inline constexpr std::size_t kPictureHeadBytes = 64;

// "PNG", "JPEG", "WebP", "GIF" by the file's first bytes; empty when none of them.
std::string PictureFormatOf(std::string_view head);

void CheckPictureFile(const std::filesystem::path& file, const std::string& where, PictureRole role,
                      Report& report);
// The same of a picture's first bytes (at least kPictureHeadBytes, or all of it), named `name`.
void CheckPictureHead(std::string_view head, const std::string& name, const std::string& where,
                      PictureRole role, Report& report);

// A text of rich-text markup: present, UTF-8, its tags and links; findings at file:line:col.
// `shownAs` names the file as the report shows it (relative to the showcase).
void CheckTextFile(const std::filesystem::path& file, const std::string& shownAs,
                   const std::string& where, Report& report);

// The ad keys a published app must not keep: the scene's samples, which earn nothing.
bool IsSampleAdKey(std::string_view value);

// The add-on archive as the game imports it (into a scratch game folder of its own), and what
// its packs are. `uuidsElsewhere` maps a pack UUID to the sibling showcase whose archive has it.
// Every dependency given by UUID must be a pack of the same archive: the game installs nothing
// else with it. One given by module name is the game's own (a script module).
struct PackFacts {
    std::string uuid;
    std::string name;
    std::string kind;
    std::string icon;  // the first bytes of the pack's pack_icon.png; empty without one
};
// The largest pack icon read to check it.
inline constexpr std::uint64_t kMaxPackIconBytes = 8 * 1024 * 1024;
std::vector<PackFacts> CheckArchiveFile(const std::filesystem::path& file, const std::string& where,
                                        const std::map<std::string, std::string>& uuidsElsewhere,
                                        Report& report);
// The UUIDs of an archive's packs, for the check of the showcases beside it; empty when it
// doesn't open.
std::vector<std::string> ArchiveUuids(const std::filesystem::path& file);

}  // namespace publish

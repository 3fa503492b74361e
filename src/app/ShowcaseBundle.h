#pragma once

// Turns a showcase folder and the app's own assets into one plain asset folder the app runs on.
//
// The app's assets are a template: the scene writes colours as "theme:<role>" (the roles and
// their default colours are the app's theme.json), and names what the showcase fills in as
// %PLACEHOLDER% strings; the generic phrases name the add-on, the app, the contact and the date
// the same way. The bundle fills them all in, makes one screenshot slot (picture and caption) per
// screenshot from the scene's first slot, and adds the showcase's phrases, pictures, add-on and
// the app's identity (app.json).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Showcase.h"

namespace showcase {

struct PackFacts {
    std::string uuid;
    std::string kind;              // "behavior_packs", "resource_packs", ...
    Localized name;                // as the game shows it; ru falls back to en
    std::string version;           // "1.2.0"; empty if the manifest has none
    std::string minEngineVersion;  // "1.20.0"; empty if none
};

// What the add-on says about itself, so nobody types it.
struct AddonFacts {
    std::vector<PackFacts> packs;
    std::uint64_t archiveBytes = 0;
    std::string icon;  // the first pack's pack_icon.png, empty if none

    // The first pack's name; a behaviour pack's when there is one.
    Localized Title() const;
    // "1.2" from the first pack with a version; "1.20" for the game version needed.
    std::string Version() const;
    std::string MinEngineVersion() const;
};

// Opens the archive with the game stand-in's own checks and reads every pack's manifest.
std::optional<AddonFacts> ReadAddonFacts(const std::filesystem::path& archive, std::string& error);

// "1.2.0" → "1.2", "1.20.1" stays; a version without a patch part stays as it is.
std::string ShortVersion(const std::string& version);
// "4 KB" / "4 КБ", "2.3 MB" / "2,3 МБ", rounded up so a file is never called smaller.
Localized FormatSize(std::uint64_t bytes);
// "1 March 2026" / "1 марта 2026 г." from "2026-03-01".
Localized FormatDate(const std::string& isoDate);

inline constexpr std::string_view kAppInfoFile = "app.json";

// Writes the bundle of `showcase` made from `appAssets` to `out`. `out` may be missing, empty, or
// a bundle made before (which is replaced whole); anything else is refused, so a mistyped path
// never loses a folder. Reports every problem it finds; on any error `out` is left as it was.
Problems Bundle(const Showcase& showcase, const std::filesystem::path& appAssets,
                const std::filesystem::path& out);

}  // namespace showcase

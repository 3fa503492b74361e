#pragma once

// A showcase folder: one app made from one add-on, with no code. `showcase.json` (format 1)
// names the app, the add-on archive, the texts, the pictures, the ad keys and the theme; every
// path in it is relative to the folder and must stay inside it.
//
//   {
//     "format": 1,
//     "app": {"id": "com.example.caves", "name": {"en": "...", "ru": "..."},
//             "version": {"name": "1.2", "code": 12}, "icon": "icon.png"},
//     "addon": {"archive": "caves.mcaddon", "title": {"en": "...", "ru": "..."},
//               "site": "https://...", "help": "https://...",
//               "description": {"en": "texts/description.en.txt", "ru": "..."},
//               "manual": {"en": "texts/manual.en.txt", "ru": "..."}},
//     "cover": "images/cover.png",
//     "screenshots": [{"file": "images/1.png", "caption": {"en": "...", "ru": "..."}}],
//     "privacy": {"email": "a@b.example", "policy": "https://...", "date": "2026-03-01"},
//     "ads": {"keys": "https://.../keys.json", "secondary": "5108263",
//             "defaults": {"app": "...", "banner": "...", "interstitial": "...",
//                          "rewarded": "...", "native": "..."},
//             "networks": {"primary": {"en": "...", "ru": "..."}, "secondary": {...}}},
//     "theme": {"accent": "#3a5c9e", "text": [0.8, 0.85, 0.95]},
//     "store": {"sizes": ["1080x1920", "1536x2048"]}
//   }
//
// Optional: app.icon (default: the first pack's icon), addon.title and its languages (default:
// the packs' own names), addon.help, ads.networks and either of its two (default: the policy
// names the network by its part alone), theme (default: the app's own colours) and store
// (default: 1080x1920). Everything else is required.
//
// Reading never stops at the first problem: every problem found is reported, so a publisher
// mends them all in one pass. A config with any error is not used.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace showcase {

struct Localized {
    std::string en;
    std::string ru;
    bool operator==(const Localized&) const = default;
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};

struct AppVersion {
    std::string name;  // shown to people: "1.2"
    int code = 0;      // the store's whole number, > 0, grows with every release
};

struct AppIdentity {
    std::string id;  // reverse DNS: "com.example.caves"
    Localized name;
    AppVersion version;
    std::string icon;  // empty: the first pack's icon
};

struct AddonConfig {
    std::string archive;
    Localized title;  // a language left empty takes the packs' own names
    std::string site;
    std::string help;       // may be empty
    Localized description;  // file paths of rich-text files, one per language
    Localized manual;
};

struct Screenshot {
    std::string file;
    Localized caption;
};

struct PrivacyConfig {
    std::string email;
    std::string policyUrl;
    std::string date;  // "YYYY-MM-DD"
};

struct AdKeys {
    std::string app, banner, interstitial, rewarded, native;
};

struct AdsConfig {
    std::string keysUrl;  // the key document's address
    AdKeys defaults;
    std::string secondaryId;  // the secondary network's game id
    // The networks as the privacy policy names them; empty when the config names none.
    Localized primaryName;
    Localized secondaryName;
};

struct StoreSize {
    int width = 0, height = 0;
    bool operator==(const StoreSize&) const = default;
};

struct ShowcaseConfig {
    int format = 1;
    AppIdentity app;
    AddonConfig addon;
    std::string cover;
    std::vector<Screenshot> screenshots;
    PrivacyConfig privacy;
    AdsConfig ads;
    // In the order the file names them.
    std::vector<std::pair<std::string, Color>> theme;
    std::vector<StoreSize> storeSizes;

    const Color* ThemeColor(std::string_view role) const;
};

enum class Severity { Error, Warning };

// One problem, where it is and what to do about it.
struct Problem {
    Severity severity = Severity::Error;
    std::string file;  // relative to the showcase folder: "showcase.json", "texts/manual.ru.txt"
    int line = 0;      // 1-based; 0 when the problem belongs to a field, not a place in the text
    int column = 0;
    std::string field;    // the field's path: "screenshots[2].caption.ru"; may be empty
    std::string message;  // what is wrong and what to do, one sentence, no trailing period

    // "showcase.json:3:14: error: ..." or "showcase.json: app.id: error: ..."
    std::string ToString() const;
};

struct Problems {
    std::vector<Problem> list;

    bool HasErrors() const;
    void Error(std::string file, std::string field, std::string message);
    void Warning(std::string file, std::string field, std::string message);
};

// What a showcase.json and the files it names may be. A real config is a few kilobytes, a text
// tens of kilobytes.
struct ShowcaseLimits {
    std::size_t configBytes = 256 * 1024;
    int configDepth = 16;
    std::size_t textBytes = 256 * 1024;
    std::size_t stringBytes = 4096;  // any one string value of the config
    std::size_t maxScreenshots = 8;
    std::size_t maxThemeRoles = 64;
    std::size_t maxStoreSizes = 16;
};

inline constexpr std::string_view kConfigFileName = "showcase.json";
inline constexpr int kFormat = 1;

struct ParseResult {
    std::optional<ShowcaseConfig> config;  // set when there is no error
    // As far as it could be read, set whenever the text is one JSON object: a field with an
    // error is left at its default (empty), so checks of the files it names can still run.
    std::optional<ShowcaseConfig> partial;
    Problems problems;
};

// Reads the text of a showcase.json: syntax (with line and column), limits, unknown fields (with
// the nearest known name), required fields and the form of every value. Touches no file.
ParseResult ParseConfig(std::string_view text, const ShowcaseLimits& limits = {});

// A loaded showcase: its config and the texts it names.
struct Showcase {
    std::filesystem::path folder;
    ShowcaseConfig config;
    Localized description;  // the files' text
    Localized manual;

    std::filesystem::path PathOf(const std::string& relative) const { return folder / relative; }
};

struct LoadResult {
    std::optional<Showcase> showcase;       // set when there is no error
    std::optional<ShowcaseConfig> partial;  // as ParseResult::partial
    Problems problems;
};

// Reads DIR/showcase.json and the texts it names, and checks that every file it names is a
// regular file inside the folder. Pictures and the archive are only checked to exist here.
LoadResult Load(const std::filesystem::path& folder, const ShowcaseLimits& limits = {});

// Whether `id` is reverse DNS as app stores take it: two or more parts split by dots, each a
// letter followed by letters, digits or underscores, at most 150 characters in all.
bool IsReverseDns(std::string_view id);

// The known name nearest to `name`, when one is near enough to be a slip; empty otherwise.
std::string NearestName(std::string_view name, const std::vector<std::string_view>& known);

// "1080x1920" → {1080, 1920}; nothing for anything else.
std::optional<StoreSize> ParseStoreSize(std::string_view text);

}  // namespace showcase

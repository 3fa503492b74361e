/*
 * Turns a showcase folder's JSON config into a checked ShowcaseConfig, gathering faults in a
 * Problems list instead of stopping at the first one. Load checks the folder and the config file,
 * hands the text to ParseConfig, then goes on to the files the config names and reads the
 * description and manual texts. ParseConfig guards size and nesting, parses, and passes the root
 * object to one Read function per section; these share a Reader, which fetches members, checks
 * their kind and records faults under the field's path. A missing or refused member comes back as
 * null or an empty text, so reading carries on past it. The finished config or showcase is handed
 * out only when no error was recorded, so later code need not repeat these checks.
 */
#include "app/Showcase.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/json/JsonUtility.h"

namespace showcase {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The file name that faults in the config itself are filed under. Faults in the content of a text
// file are filed under that file's own relative path instead.
const std::string kConfig(kConfigFileName);

// Line and column (1-based, in bytes) of a byte offset of the text.
std::pair<int, int> LineColumn(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    int line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

// Whole kilobytes, rounded down: 1023 gives "1023 bytes" and 1536 gives "1 KB".
std::string Bytes(std::size_t n) {
    return n < 1024 ? std::to_string(n) + " bytes" : std::to_string(n / 1024) + " KB";
}

// The root object has an empty path, so its members get no leading dot: "" and "app" give "app",
// then "app" and "id" give "app.id".
std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// The words finish sentences such as "must be a text, not a list", so each carries its own article
// where it needs one. Integers and fractions both fall to the default.
std::string KindOf(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "a list";
        case json::value_t::string:
            return "a text";
        case json::value_t::boolean:
            return "true or false";
        default:
            return "a number";
    }
}

// Walks one object of the config, recording every problem under its field path.
class Reader {
public:
    // Both arguments are kept by reference, so they must outlive the reader. Problems land
    // directly in the caller's list.
    Reader(Problems& problems, const ShowcaseLimits& limits)
        : m_problems(problems), m_limits(limits) {}

    void Error(const std::string& field, std::string message) {
        m_problems.Error(kConfig, field, std::move(message));
    }

    // Every key of `object` must be one of `known`.
    void CheckKeys(const json& object, const std::string& path,
                   const std::vector<std::string_view>& known) {
        // An unknown key is an error and not ignored, since a misspelt optional field would
        // otherwise go unnoticed. A close match is suggested; without one the message lists what
        // is allowed here.
        for (const auto& [key, value] : object.items()) {
            if (std::find(known.begin(), known.end(), key) != known.end())
                continue;
            std::string near = NearestName(key, known);
            std::string field = Join(path, key);
            if (!near.empty())
                Error(field, "unknown field; did you mean '" + near + "'?");
            else
                Error(field, "unknown field; known here: " + List(known));
        }
    }

    // The pointer leads into `object` itself and holds only while that JSON tree is alive and
    // unchanged. A member written as null counts as present, so it passes here and is refused by
    // the caller's kind check.
    const json* Member(const json& object, const std::string& path, std::string_view key,
                       bool required) {
        auto it = object.find(key);
        if (it == object.end()) {
            if (required)
                Error(Join(path, key), "required field is missing");
            return nullptr;
        }
        return &*it;
    }

    // Null means either absent or of the wrong kind. Whatever needed reporting is already recorded
    // by then, so callers just return.
    const json* Object(const json& parent, const std::string& path, std::string_view key,
                       bool required) {
        const json* v = Member(parent, path, key, required);
        if (v && !v->is_object()) {
            Error(Join(path, key), "must be an object, not " + KindOf(*v));
            return nullptr;
        }
        return v;
    }

    // A text field; `allowEmpty` false also refuses "".
    std::string Text(const json& parent, const std::string& path, std::string_view key,
                     bool required, bool allowEmpty = false) {
        const json* v = Member(parent, path, key, required);
        if (!v)
            return {};
        const std::string field = Join(path, key);
        if (!v->is_string()) {
            Error(field, "must be a text, not " + KindOf(*v));
            return {};
        }
        // The reference avoids copying a long text before its size is known. The limit counts
        // bytes, so a Cyrillic letter in UTF-8 uses up two.
        const auto& s = v->get_ref<const std::string&>();
        if (s.size() > m_limits.stringBytes) {
            Error(field, "longer than " + std::to_string(m_limits.stringBytes) + " bytes");
            return {};
        }
        // An empty text is recorded as an error but still returned, and looks the same to the
        // caller as a missing one. The callers' further checks skip empty values, so one mistake
        // gives one message.
        if (s.empty() && !allowEmpty)
            Error(field,
                  required ? "must not be empty" : "must not be empty; leave it out instead");
        return s;
    }

    // {"en": ..., "ru": ...}
    Localized Pair(const json& parent, const std::string& path, std::string_view key, bool required,
                   bool allowEmpty = false) {
        Localized out;
        const json* v = Object(parent, path, key, required);
        if (!v)
            return out;
        const std::string field = Join(path, key);
        CheckKeys(*v, field, {"en", "ru"});
        // Both languages inherit `required`: an optional pair may give just one of them, and the
        // other stays empty without a report. A required pair needs both.
        out.en = Text(*v, field, "en", required, allowEmpty);
        out.ru = Text(*v, field, "ru", required, allowEmpty);
        return out;
    }

    // A path relative to the folder that stays inside it.
    std::string RelativePath(const json& parent, const std::string& path, std::string_view key,
                             bool required) {
        std::string s = Text(parent, path, key, required);
        // The empty test must come first, because IsInsideFolder looks at the first character.
        if (!s.empty() && !IsInsideFolder(s)) {
            Error(Join(path, key), "'" + s +
                                       "' must be a path relative to the showcase folder, "
                                       "inside it (no leading '/', no '..')");
            // The refused path is dropped, so checks that follow, such as the archive's extension,
            // don't report the same field again.
            return {};
        }
        return s;
    }

    // Unlike Pair, this one has no optional form: the object and both of its paths must be there.
    Localized PathPair(const json& parent, const std::string& path, std::string_view key) {
        Localized out;
        const json* v = Object(parent, path, key, true);
        if (!v)
            return out;
        const std::string field = Join(path, key);
        CheckKeys(*v, field, {"en", "ru"});
        out.en = RelativePath(*v, field, "en", true);
        out.ru = RelativePath(*v, field, "ru", true);
        return out;
    }

    std::string Https(const json& parent, const std::string& path, std::string_view key,
                      bool required) {
        std::string s = Text(parent, path, key, required);
        if (!s.empty() && (s.rfind("https://", 0) != 0 || s.size() == 8 ||
                           s.find_first_of(" \t\r\n\"<>") != std::string::npos))
            Error(Join(path, key), "'" + s + "' must be an https:// address");
        return s;
    }

    // Judges the text alone, without touching the disk. `s` must not be empty, since front() on an
    // empty string is undefined.
    static bool IsInsideFolder(const std::string& s) {
        if (s.front() == '/' || s.find('\\') != std::string::npos ||
            s.find('\0') != std::string::npos)
            return false;
        // Whole path components are compared, so "a..b/c" passes while "a/../b" is refused, even
        // though it would resolve to a place inside the folder.
        for (const auto& part : fs::path(s)) {
            if (part == "..")
                return false;
        }
        return true;
    }

    // Joins the names with ", " for the message about an unknown field.
    static std::string List(const std::vector<std::string_view>& names) {
        std::string out;
        for (auto n : names)
            out += (out.empty() ? "" : ", ") + std::string(n);
        return out;
    }

    // Lets the section readers bound their lists by the same limits the reader applies to texts.
    const ShowcaseLimits& Limits() const { return m_limits; }

private:
    Problems& m_problems;
    const ShowcaseLimits& m_limits;
};

// Takes exactly YYYY-MM-DD with leading zeros and checks it against the calendar.
bool IsValidDate(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return false;
    // Every position but the two dashes must be a digit. This has to run before the conversions
    // below, since std::stoi throws on text without a number and accepts signs and leading spaces.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    const int year = std::stoi(s.substr(0, 4));
    const int month = std::stoi(s.substr(5, 2));
    const int day = std::stoi(s.substr(8, 2));
    if (month < 1 || month > 12 || day < 1)
        return false;
    // February holds 29 here and the return line lowers it to 28 outside leap years. So 2023-02-29
    // fails with 29 > 28, 2024-02-29 passes, and 1900 is not a leap year while 2000 is.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

// Checks the shape only: exactly one '@' with something on each side, a dot somewhere after it, no
// dot at the end, and none of the listed separators.
bool IsEmail(const std::string& s) {
    const auto at = s.find('@');
    return at != std::string::npos && at > 0 && at == s.rfind('@') && at + 1 < s.size() &&
           s.find('.', at) != std::string::npos && s.back() != '.' &&
           s.find_first_of(" \t\r\n\"<>,;:()[]\\") == std::string::npos;
}

// Returns -1 for anything that is not a hex digit, which ReadColor relies on to refuse the text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] with channels from 0 to 1.
std::optional<Color> ReadColor(const json& v, std::string& why) {
    // `why` is written only when the colour is refused; the caller adds the field name to it.
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
            // The text may have any length up to here, so just its first 16 bytes are quoted.
            why = "'" + s.substr(0, 16) + "' is not \"#rrggbb\"";
            return std::nullopt;
        }
        // Alpha starts at 1, so a colour given without it is opaque. The same default serves the
        // list form below.
        float channels[4] = {0, 0, 0, 1};
        // The accepted lengths, 7 and 9, leave an even number of digits after '#', so s[i + 1]
        // stays in range. "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha
        // left at 1.
        for (std::size_t i = 1; i < s.size(); i += 2) {
            const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) {
                why = "'" + s + "' is not \"#rrggbb\"";
                return std::nullopt;
            }
            channels[(i - 1) / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return Color{channels[0], channels[1], channels[2], channels[3]};
    }
    if (v.is_array()) {
        if (v.size() != 3 && v.size() != 4) {
            why = "a colour list holds 3 or 4 channels";
            return std::nullopt;
        }
        float channels[4] = {0, 0, 0, 1};
        bool over = false;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) {
                why = "every channel must be a number from 0 to 1";
                return std::nullopt;
            }
            const double c = v[i].get<double>();
            // Values up to 255 get through here only so that the message about the scale can be
            // given after the loop. [255, 128, 0] ends with that message, while [300, 0, 0] or a
            // negative channel is refused at once.
            if (!std::isfinite(c) || c < 0 || c > 255) {
                why = "every channel must be a number from 0 to 1";
                return std::nullopt;
            }
            over = over || c > 1;
            channels[i] = static_cast<float>(c);
        }
        if (over) {
            // A 0–255 colour read as 0–1 draws white: say which scale is meant.
            why = "channels run from 0 to 1, not 0 to 255 (divide by 255 or write \"#rrggbb\")";
            return std::nullopt;
        }
        return Color{channels[0], channels[1], channels[2], channels[3]};
    }
    why = "must be \"#rrggbb\" or a list of 0-1 channels, not " + KindOf(v);
    return std::nullopt;
}

// Fills `out` with what could be read even when other fields are faulty, as the other section
// readers do. ParseConfig decides afterwards whether the result may be used.
void ReadApp(Reader& r, const json& root, ShowcaseConfig& out) {
    const json* app = r.Object(root, "", "app", true);
    if (!app)
        return;
    r.CheckKeys(*app, "app", {"id", "name", "version", "icon"});
    out.app.id = r.Text(*app, "app", "id", true);
    if (!out.app.id.empty() && !IsReverseDns(out.app.id))
        r.Error("app.id", "'" + out.app.id +
                              "' is not reverse DNS: write it like com.example.caves (letters, "
                              "digits and '_', each part starting with a letter)");
    out.app.name = r.Pair(*app, "app", "name", true);
    out.app.icon = r.RelativePath(*app, "app", "icon", false);
    if (const json* version = r.Object(*app, "app", "version", true)) {
        r.CheckKeys(*version, "app.version", {"name", "code"});
        out.app.version.name = r.Text(*version, "app.version", "name", true);
        if (const json* code = r.Member(*version, "app.version", "code", true)) {
            // The range is tested as a 64-bit value before narrowing, so a huge number can't wrap
            // into the allowed range, and the upper bound fits an int. A fraction such as 1.0 is
            // not an integer to the JSON library and is refused too.
            if (!code->is_number_integer() || code->get<std::int64_t>() < 1 ||
                code->get<std::int64_t>() > 2100000000)
                r.Error("app.version.code", "must be a whole number from 1 to 2100000000");
            else
                out.app.version.code = code->get<int>();
        }
    }
}

void ReadAddon(Reader& r, const json& root, ShowcaseConfig& out) {
    const json* addon = r.Object(root, "", "addon", true);
    if (!addon)
        return;
    r.CheckKeys(*addon, "addon", {"archive", "title", "site", "help", "description", "manual"});
    out.addon.archive = r.RelativePath(*addon, "addon", "archive", true);
    if (!out.addon.archive.empty()) {
        // The comparison is case-sensitive: "pack.MCPACK" is refused.
        const std::string ext = fs::path(out.addon.archive).extension().string();
        if (ext != ".mcaddon" && ext != ".mcpack")
            r.Error("addon.archive",
                    "'" + out.addon.archive + "' must be a .mcaddon or .mcpack file");
    }
    // The title may be left out, and either language may also be "" without an error.
    out.addon.title = r.Pair(*addon, "addon", "title", false, /*allowEmpty=*/true);
    out.addon.site = r.Https(*addon, "addon", "site", true);
    out.addon.help = r.Https(*addon, "addon", "help", false);
    out.addon.description = r.PathPair(*addon, "addon", "description");
    out.addon.manual = r.PathPair(*addon, "addon", "manual");
}

void ReadScreenshots(Reader& r, const json& root, ShowcaseConfig& out) {
    const json* list = r.Member(root, "", "screenshots", true);
    if (!list)
        return;
    if (!list->is_array()) {
        r.Error("screenshots", "must be a list, not " + KindOf(*list));
        return;
    }
    // The limit both shapes the message and caps the loop, so an oversized list costs no more work
    // than a full one.
    const std::size_t most = r.Limits().maxScreenshots;
    if (list->empty() || list->size() > most) {
        r.Error("screenshots", "must hold 1 to " + std::to_string(most) + " screenshots, not " +
                                   std::to_string(list->size()));
        // A list that is too long is reported and then still read up to the limit, so faults in
        // those first entries show in the same run. An empty one has nothing to read.
        if (list->empty())
            return;
    }
    for (std::size_t i = 0; i < std::min(list->size(), most); ++i) {
        const std::string path = "screenshots[" + std::to_string(i) + "]";
        const json& item = (*list)[i];
        if (!item.is_object()) {
            r.Error(path, "must be an object with \"file\" and \"caption\", not " + KindOf(item));
            // A skipped entry makes later ones move up in `out.screenshots`, so their positions
            // match the config's numbering only when every entry was an object.
            continue;
        }
        r.CheckKeys(item, path, {"file", "caption"});
        Screenshot shot;
        shot.file = r.RelativePath(item, path, "file", true);
        shot.caption = r.Pair(item, path, "caption", true);
        out.screenshots.push_back(std::move(shot));
    }
}

void ReadPrivacy(Reader& r, const json& root, ShowcaseConfig& out) {
    const json* privacy = r.Object(root, "", "privacy", true);
    if (!privacy)
        return;
    r.CheckKeys(*privacy, "privacy", {"email", "policy", "date"});
    out.privacy.email = r.Text(*privacy, "privacy", "email", true);
    if (!out.privacy.email.empty() && !IsEmail(out.privacy.email))
        r.Error("privacy.email", "'" + out.privacy.email + "' is not an e-mail address");
    out.privacy.policyUrl = r.Https(*privacy, "privacy", "policy", true);
    out.privacy.date = r.Text(*privacy, "privacy", "date", true);
    // An empty date has already been reported by Text, so the format check passes over it.
    if (!out.privacy.date.empty() && !IsValidDate(out.privacy.date))
        r.Error("privacy.date", "'" + out.privacy.date + "' is not a date as YYYY-MM-DD");
}

void ReadAds(Reader& r, const json& root, ShowcaseConfig& out) {
    const json* ads = r.Object(root, "", "ads", true);
    if (!ads)
        return;
    r.CheckKeys(*ads, "ads", {"keys", "defaults", "secondary", "networks"});
    out.ads.keysUrl = r.Https(*ads, "ads", "keys", true);
    out.ads.secondaryId = r.Text(*ads, "ads", "secondary", true);
    if (const json* d = r.Object(*ads, "ads", "defaults", true)) {
        // The default ids must all be present and not empty, but their form is not checked.
        r.CheckKeys(*d, "ads.defaults", {"app", "banner", "interstitial", "rewarded", "native"});
        out.ads.defaults.app = r.Text(*d, "ads.defaults", "app", true);
        out.ads.defaults.banner = r.Text(*d, "ads.defaults", "banner", true);
        out.ads.defaults.interstitial = r.Text(*d, "ads.defaults", "interstitial", true);
        out.ads.defaults.rewarded = r.Text(*d, "ads.defaults", "rewarded", true);
        out.ads.defaults.native = r.Text(*d, "ads.defaults", "native", true);
    }
    if (const json* n = r.Object(*ads, "ads", "networks", false)) {
        r.CheckKeys(*n, "ads.networks", {"primary", "secondary"});
        // Each name is optional, but once its key is there it is read as required, so it must give
        // both languages.
        if (n->contains("primary"))
            out.ads.primaryName = r.Pair(*n, "ads.networks", "primary", true);
        if (n->contains("secondary"))
            out.ads.secondaryName = r.Pair(*n, "ads.networks", "secondary", true);
    }
}

// From 1 to 40 characters, the first a lower-case letter. The casts to unsigned char matter: the
// character functions are undefined for negative values, which UTF-8 bytes become where char is
// signed.
bool IsRoleName(const std::string& name) {
    if (name.empty() || name.size() > 40 || !std::islower(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) ||
               std::isdigit(static_cast<unsigned char>(c)) || c == '_';
    });
}

void ReadTheme(Reader& r, const json& root, ShowcaseConfig& out) {
    const json* theme = r.Object(root, "", "theme", false);
    if (!theme)
        return;
    // Unlike the screenshots, an oversized theme is not read at all.
    if (theme->size() > r.Limits().maxThemeRoles) {
        r.Error("theme", "more than " + std::to_string(r.Limits().maxThemeRoles) + " roles");
        return;
    }
    for (const auto& [role, value] : theme->items()) {
        const std::string field = "theme." + role;
        if (!IsRoleName(role)) {
            r.Error(field, "a role name is lower-case letters, digits and '_'");
            continue;
        }
        std::string why;
        // A bad role is reported and left out while the rest are still read.
        if (auto color = ReadColor(value, why))
            out.theme.emplace_back(role, *color);
        else
            r.Error(field, why);
    }
}

void ReadStore(Reader& r, const json& root, ShowcaseConfig& out) {
    const json* store = r.Object(root, "", "store", false);
    if (!store) {
        // Without a store section one portrait size stands in. A section that is present must
        // bring its own list, as `sizes` is then required.
        out.storeSizes = {{1080, 1920}};
        return;
    }
    r.CheckKeys(*store, "store", {"sizes"});
    const json* sizes = r.Member(*store, "store", "sizes", true);
    if (!sizes)
        return;
    if (!sizes->is_array() || sizes->empty() || sizes->size() > r.Limits().maxStoreSizes) {
        r.Error("store.sizes", "must be a list of 1 to " +
                                   std::to_string(r.Limits().maxStoreSizes) +
                                   " sizes like \"1080x1920\"");
        return;
    }
    for (std::size_t i = 0; i < sizes->size(); ++i) {
        const std::string field = "store.sizes[" + std::to_string(i) + "]";
        const json& v = (*sizes)[i];
        // Stays empty both for a value that is not a text and for a text that doesn't parse, so
        // the two share one message.
        std::optional<StoreSize> size;
        if (v.is_string())
            size = ParseStoreSize(v.get_ref<const std::string&>());
        if (!size)
            r.Error(field, "must be a size like \"1080x1920\", from 100 to 8192 pixels a side");
        else if (std::find(out.storeSizes.begin(), out.storeSizes.end(), *size) !=
                 out.storeSizes.end())
            r.Error(field, "is listed twice");
        else
            out.storeSizes.push_back(*size);
    }
}

// A text file of the showcase, as a regular file within the size limit.
std::optional<std::string> ReadText(const fs::path& folder, const std::string& relative,
                                    const std::string& field, const ShowcaseLimits& limits,
                                    Problems& problems) {
    const fs::path path = folder / relative;
    std::error_code ec;
    // symlink_status looks at the entry itself and does not follow a link in the last place, so
    // such a link is refused below as not a regular file.
    const auto status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) {
        // A wrong name is the config's fault and is filed under the field that holds it. From the
        // size check on, the trouble lies in the file's content and is filed under the file.
        problems.Error(kConfig, field, "'" + relative + "' does not exist in the showcase folder");
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        problems.Error(kConfig, field, "'" + relative + "' is not a regular file");
        return std::nullopt;
    }
    const auto size = fs::file_size(path, ec);
    // The size is checked before the buffer is allocated. `ec` must be tested as well, because
    // `size` is meaningless when the call failed.
    if (ec || size > limits.textBytes) {
        problems.Error(relative, "", "larger than " + Bytes(limits.textBytes));
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    // Reads exactly the measured size. A file that didn't open, or that shrank since it was
    // measured, fails here.
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        problems.Error(relative, "", "can't be read");
        return std::nullopt;
    }
    // An empty file is an error, yet its text is still returned; the recorded error is what keeps
    // Load from handing out the showcase.
    if (text.empty())
        problems.Error(relative, "", "the text is empty");
    return text;
}

void CheckFileExists(const fs::path& folder, const std::string& relative, const std::string& field,
                     Problems& problems) {
    // An optional file that was left out, such as the icon, is an empty path and needs no check.
    // Without this the path would name the folder itself and be reported as not a regular file.
    if (relative.empty())
        return;
    std::error_code ec;
    const auto status = fs::symlink_status(folder / relative, ec);
    if (ec || !fs::exists(status))
        problems.Error(kConfig, field, "'" + relative + "' does not exist in the showcase folder");
    else if (!fs::is_regular_file(status))
        problems.Error(kConfig, field, "'" + relative + "' is not a regular file");
}

}  // namespace

// Null when the config doesn't set the role, so the caller must have a fallback. The pointer leads
// into `theme` and holds only while that list is unchanged.
const Color* ShowcaseConfig::ThemeColor(std::string_view role) const {
    for (const auto& [name, color] : theme) {
        if (name == role)
            return &color;
    }
    return nullptr;
}

std::string Problem::ToString() const {
    std::string out = file;
    if (line > 0)
        out += ":" + std::to_string(line) + ":" + std::to_string(column);
    out += ": ";
    if (!field.empty())
        out += field + ": ";
    out += severity == Severity::Error ? "error: " : "warning: ";
    return out + message;
}

// Warnings don't count, so they alone never hold back a config or a showcase.
bool Problems::HasErrors() const {
    return std::any_of(list.begin(), list.end(),
                       [](const Problem& p) { return p.severity == Severity::Error; });
}

void Problems::Error(std::string file, std::string field, std::string message) {
    // The two zeros mark an unknown position. ParseConfig adds its syntax errors to the list
    // directly because it does have a line and column.
    list.push_back({Severity::Error, std::move(file), 0, 0, std::move(field), std::move(message)});
}

void Problems::Warning(std::string file, std::string field, std::string message) {
    list.push_back(
        {Severity::Warning, std::move(file), 0, 0, std::move(field), std::move(message)});
}

bool IsReverseDns(std::string_view id) {
    if (id.empty() || id.size() > 150)
        return false;
    int parts = 0;
    std::size_t start = 0;
    // `<=` lets a trailing dot be noticed: in "com." the second round starts at 4, the size, finds
    // an empty part and refuses it. For "com.example" the start ends at 12, past the size of 11,
    // and the loop stops with two parts.
    while (start <= id.size()) {
        std::size_t end = id.find('.', start);
        if (end == std::string_view::npos)
            end = id.size();
        std::string_view part = id.substr(start, end - start);
        if (part.empty() || !std::isalpha(static_cast<unsigned char>(part[0])) ||
            static_cast<unsigned char>(part[0]) >= 0x80)
            return false;
        for (char c : part) {
            const auto u = static_cast<unsigned char>(c);
            // Bytes from 0x80 up are refused outright, since isalnum may accept some of them under
            // another locale.
            if (u >= 0x80 || !(std::isalnum(u) || c == '_'))
                return false;
        }
        ++parts;
        start = end + 1;
    }
    return parts >= 2;
}

// Returns the known name closest to `name` in its own spelling, or an empty string when none is
// close enough. Letter case is ignored, so "Title" is at distance 0 from "title". On a tie the
// earlier name in `known` wins.
std::string NearestName(std::string_view name, const std::vector<std::string_view>& known) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // Long names are never slips of a known one; bounding them bounds the work.
    if (name.size() > 64)
        return {};
    const std::string a = lower(name);
    std::string best;
    std::size_t bestDistance = SIZE_MAX;
    for (std::string_view candidate : known) {
        const std::string b = lower(candidate);
        // Edit distance with swaps of neighbours counted as one slip ("titel").
        std::vector<std::vector<std::size_t>> d(a.size() + 1,
                                                std::vector<std::size_t>(b.size() + 1));
        // d[i][j] is the cost of turning the first i letters of `a` into the first j of `b`. The
        // borders are pure deletions and pure insertions.
        for (std::size_t i = 0; i <= a.size(); ++i)
            d[i][0] = i;
        for (std::size_t j = 0; j <= b.size(); ++j)
            d[0][j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            for (std::size_t j = 1; j <= b.size(); ++j) {
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                    d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
                // The last two letters of both prefixes are each other's swap, so the cost
                // continues from before the pair. "titel" against "title" takes this step at the
                // end: 0 for "tit" plus 1, where plain replacements would cost 2.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
        const std::size_t distance = d[a.size()][b.size()];
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::string(candidate);
        }
    }
    // One slip is allowed per three letters of the shorter name, and at least one. "screenshot"
    // against "screenshots" allows 10 / 3 = 3 and needs 1. With no known names the distance stays
    // at SIZE_MAX and nothing is suggested.
    const std::size_t allowed = std::max<std::size_t>(1, std::min(a.size(), best.size()) / 3);
    return bestDistance <= allowed ? best : std::string();
}

std::optional<StoreSize> ParseStoreSize(std::string_view text) {
    const auto x = text.find('x');
    // 11 is two numbers of up to five digits and the 'x' between them. A second 'x' ends up in the
    // height and fails there as not a digit.
    if (x == std::string_view::npos || x == 0 || x + 1 >= text.size() || text.size() > 11)
        return std::nullopt;
    auto number = [](std::string_view s) -> int {
        // Five digits at most keep the sum below well within an int. Refusing a leading zero
        // leaves one spelling for each size.
        if (s.empty() || s.size() > 5 || s[0] == '0')
            return -1;
        int n = 0;
        for (char c : s) {
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
        }
        return n;
    };
    const int w = number(text.substr(0, x)), h = number(text.substr(x + 1));
    // The -1 for a malformed number is below 100, so this range test refuses it as well.
    if (w < 100 || h < 100 || w > 8192 || h > 8192)
        return std::nullopt;
    return StoreSize{w, h};
}

ParseResult ParseConfig(std::string_view text, const ShowcaseLimits& limits) {
    ParseResult result;
    Problems& problems = result.problems;
    // Size and nesting are judged on the raw text, before the parser builds a tree from it. When
    // either fails, the result holds just that one problem.
    if (text.size() > limits.configBytes) {
        problems.Error(kConfig, "", "larger than " + Bytes(limits.configBytes));
        return result;
    }
    if (engine::JsonUtility::NestsDeeperThan(text, limits.configDepth)) {
        problems.Error(kConfig, "",
                       "nested deeper than " + std::to_string(limits.configDepth) + " levels");
        return result;
    }
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        // The library counts the byte it stopped at from 1.
        auto [line, column] = LineColumn(text, e.byte > 0 ? e.byte - 1 : 0);
        std::string what = e.what();
        // Keeps only the useful end of the library's message. 35 is the length of the phrase
        // searched for; other messages are cut after their last ": ".
        if (auto at = what.find("syntax error while parsing value - "); at != std::string::npos)
            what = what.substr(at + 35);
        else if (auto colon = what.rfind(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        problems.list.push_back(
            {Severity::Error, kConfig, line, column, "", "not valid JSON: " + what});
        return result;
    }
    if (!root.is_object()) {
        problems.Error(kConfig, "", "must be one JSON object, not " + KindOf(root));
        return result;
    }
    Reader r(problems, limits);
    ShowcaseConfig config;
    r.CheckKeys(
        root, "",
        {"format", "app", "addon", "cover", "screenshots", "privacy", "ads", "theme", "store"});
    // A wrong format is recorded like any other fault, and the sections are still read.
    if (const json* format = r.Member(root, "", "format", true)) {
        if (!format->is_number_integer() || format->get<std::int64_t>() != kFormat)
            r.Error("format", "must be 1 (the only format there is)");
    }
    ReadApp(r, root, config);
    ReadAddon(r, root, config);
    config.cover = r.RelativePath(root, "", "cover", true);
    ReadScreenshots(r, root, config);
    ReadPrivacy(r, root, config);
    ReadAds(r, root, config);
    ReadTheme(r, root, config);
    ReadStore(r, root, config);
    // The copy must be made before the move below empties `config`. `partial` keeps what could be
    // read even with errors, so its fields may be empty or faulty; `config` is set only when there
    // were none.
    result.partial = config;
    if (!problems.HasErrors())
        result.config = std::move(config);
    return result;
}

LoadResult Load(const fs::path& folder, const ShowcaseLimits& limits) {
    LoadResult result;
    Problems& problems = result.problems;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        problems.Error(folder.string(), "", "not a folder");
        return result;
    }
    const fs::path configPath = folder / kConfigFileName;
    // As in ReadText, a link is not followed, so the config must be a real file in the folder. The
    // status is kept to tell a missing file from one of the wrong kind.
    const auto status = fs::symlink_status(configPath, ec);
    if (ec || !fs::is_regular_file(status)) {
        problems.Error(kConfig, "",
                       fs::exists(status) ? "is not a regular file"
                                          : "missing: the folder holds no showcase.json");
        return result;
    }
    const auto size = fs::file_size(configPath, ec);
    if (ec || size > limits.configBytes) {
        problems.Error(kConfig, "", "larger than " + Bytes(limits.configBytes));
        return result;
    }
    std::ifstream in(configPath, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        problems.Error(kConfig, "", "can't be read");
        return result;
    }
    ParseResult parsed = ParseConfig(text, limits);
    // This replaces the list, so it has to come before the file checks add to it. Nothing is lost,
    // as each earlier problem has already returned.
    problems = std::move(parsed.problems);
    result.partial = std::move(parsed.partial);
    // A config with errors still names files: check the ones it names so one pass finds all.
    if (!parsed.config)
        return result;
    Showcase showcase;
    showcase.folder = folder;
    showcase.config = std::move(*parsed.config);
    // Refers into `showcase`, so `showcase` must not be moved until the last use of `c`.
    const ShowcaseConfig& c = showcase.config;
    CheckFileExists(folder, c.addon.archive, "addon.archive", problems);
    CheckFileExists(folder, c.cover, "cover", problems);
    CheckFileExists(folder, c.app.icon, "app.icon", problems);
    // The index matches the config's own numbering, because a config without errors had no entries
    // skipped.
    for (std::size_t i = 0; i < c.screenshots.size(); ++i)
        CheckFileExists(folder, c.screenshots[i].file,
                        "screenshots[" + std::to_string(i) + "].file", problems);
    // Reads both languages of one text, each under its own field name. A failed read leaves that
    // side empty and goes on to the other, so both can be reported in one run.
    auto text2 = [&](const Localized& files, const std::string& field, Localized& out) {
        if (auto en = ReadText(folder, files.en, field + ".en", limits, problems))
            out.en = std::move(*en);
        if (auto ru = ReadText(folder, files.ru, field + ".ru", limits, problems))
            out.ru = std::move(*ru);
    };
    text2(c.addon.description, "addon.description", showcase.description);
    text2(c.addon.manual, "addon.manual", showcase.manual);
    // Looks at the whole list, from parsing and file checks alike. On an error the caller gets the
    // problems and `partial` but no showcase.
    if (!problems.HasErrors())
        result.showcase = std::move(showcase);
    return result;
}

}  // namespace showcase

/*
 * Builds an app's asset folder from a loaded showcase and the app's template assets. Bundle reads
 * the pack facts from the add-on archive, lays the showcase's colours over the app's, copies the
 * template into a staging folder beside the target, and rewrites the scene and phrase tables
 * there. It then adds the pictures, the archive and the app's description, and renames staging
 * into place. The facts supply titles, version and icon where the config gives none. Bad colour
 * roles and failed copies are collected while work goes on, but any error collected by the end
 * keeps the target as it was.
 */
#include "app/ShowcaseBundle.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>

#include "backends/desktop/AddonArchive.h"
#include "platform/json/JsonUtility.h"
#include "platform/localization/CsvReader.h"

namespace showcase {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Manifests and language files are kilobytes; an icon is a small picture.
constexpr std::uintmax_t kManifestBytes = 64 * 1024;
constexpr std::uintmax_t kIconBytes = 4 * 1024 * 1024;
// The app's own template files.
constexpr std::uintmax_t kSceneBytes = 4 * 1024 * 1024;
constexpr std::uintmax_t kTableBytes = 1024 * 1024;
// NestsDeeperThan is asked about this depth before a pack's manifest or the scene is parsed, and
// that also bounds the recursive walks over the scene.
constexpr int kJsonDepth = 64;
// Added to the target's own name, so "caves" is built as "caves.bundle-staging" in the same parent
// folder and can be put in place by a rename.
constexpr std::string_view kStagingSuffix = ".bundle-staging";
constexpr std::string_view kOldSuffix = ".bundle-old";
constexpr std::string_view kThemePrefix = "theme:";

// Gives the whole content of a regular file, or nothing when it is missing, too large or
// unreadable. The status is that of the path itself, so a symbolic link is refused. An empty file
// gives an empty string, not nothing.
std::optional<std::string> ReadFile(const fs::path& path, std::uintmax_t limit) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)))
        return std::nullopt;
    const auto size = fs::file_size(path, ec);
    // Tested before the buffer is made, so a huge file costs no memory.
    if (ec || size > limit)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return text;
}

bool WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the stream is tested, because buffered bytes may fail to reach the disk only
    // when they are flushed here.
    out.close();
    return static_cast<bool>(out);
}

// Takes a string, cut to 64 bytes, or an array of one to four unsigned whole numbers joined by
// dots: [1, 20, 0] gives "1.20.0". Anything else gives an empty string, which callers take as no
// version.
std::string VersionText(const nlohmann::json& v) {
    if (v.is_string())
        return v.get<std::string>().substr(0, 64);
    if (!v.is_array() || v.empty() || v.size() > 4)
        return {};
    std::string out;
    for (const auto& part : v) {
        if (!part.is_number_unsigned())
            return {};
        out += (out.empty() ? "" : ".") + std::to_string(part.get<std::uint64_t>());
    }
    return out;
}

// "pack.name=..." in a pack's language file.
std::string LangValue(const std::string& text, const std::string& key) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The '=' must follow the key at once, so "pack.name" does not match a line starting
        // "pack.nameLong=". The length test comes first to keep the index in range. The first
        // matching line wins.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=') {
            std::string value = line.substr(key.size() + 1);
            // Text from the first tab on is dropped: "pack.name=Caves", a tab and a note give
            // "Caves".
            if (auto tab = value.find('\t'); tab != std::string::npos)
                value.resize(tab);
            return value;
        }
        start = end + 1;
    }
    return {};
}

// A folder of our own for the unpacked packs, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "addon-showcase-facts-XXXXXX").string();
        // mkdtemp makes the folder and writes the chosen name over the X's in the buffer. On
        // failure m_path stays empty, which ReadAddonFacts checks before unpacking.
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    // A copy would delete the folder in its destructor while the first object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The search goes on after the inserted text, so a value that contains the name it replaces is not
// expanded again and the loop ends. An empty `from` would match at every position, hence the early
// return.
void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

using Placeholders = std::vector<std::pair<std::string, std::string>>;

// The pairs are applied one after another to the whole text, so a value put in by an earlier pair
// is itself searched by the later ones. Names must contain '%', or the early return skips them.
std::string Fill(std::string text, const Placeholders& values) {
    if (text.find('%') == std::string::npos)
        return text;
    for (const auto& [name, value] : values)
        ReplaceAll(text, name, value);
    return text;
}

// Only an https scheme at the start is removed; another scheme stays. Trailing slashes are cut
// however many there are.
std::string WithoutScheme(const std::string& url) {
    std::string out = url;
    if (out.rfind("https://", 0) == 0)
        out = out.substr(8);
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

// Cuts spaces and line ends from the end only. Bundle appends its own line breaks to the text, and
// the file's final ones would add to them.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Quotes a cell that holds a comma, a quote or a line break, and doubles the quotes inside: say
// "hi" becomes "say ""hi""". An empty cell is written as two quotes, so a row with a single empty
// cell is not a blank line.
std::string CsvCell(const std::string& cell) {
    if (cell.find_first_of(",\"\n\r") == std::string::npos && !cell.empty())
        return cell;
    std::string out = "\"";
    for (char c : cell) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string CsvText(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            out += (i ? "," : "") + CsvCell(row[i]);
        out += "\n";
    }
    return out;
}

// Copies folders and regular files only: a link in the template is not followed out of it.
bool CopyTree(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    fs::create_directories(to, ec);
    // A folder is visited before its contents, so the target folder exists by the time a file is
    // copied into it. An error from increment ends the loop through `ec`, which is also what the
    // result is taken from.
    for (auto it = fs::recursive_directory_iterator(from, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from);
        // The link's own status is asked for, so a link is neither a folder nor a file here and is
        // skipped. The iterator does not enter linked folders by default either.
        const auto status = it->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_directory(status)) {
            fs::create_directories(target, ec);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
        }
        if (ec)
            break;
    }
    if (ec)
        error = "can't copy the app's assets from '" + from.string() + "': " + ec.message();
    return !ec;
}

// "Menu/List" gives {"Menu", "List"}. An empty path gives one empty part, and a trailing slash
// adds an empty last part, because the loop also runs when start equals the size.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Follows a path of object names from the scene's root list down through "children", taking the
// first sibling with each name; null when a step finds none. The pointer is good only until the
// array that holds the object changes.
ordered_json* FindObject(ordered_json& scene, const std::string& path) {
    ordered_json* list = &scene["objects"];
    ordered_json* found = nullptr;
    for (const std::string& name : Split(path)) {
        found = nullptr;
        if (!list->is_array())
            return nullptr;
        for (auto& object : *list) {
            if (object.is_object() && object.value("name", "") == name) {
                found = &object;
                break;
            }
        }
        if (!found)
            return nullptr;
        // Subscripting a missing key adds it with a null value, so a leaf object gains a null
        // "children". The is_array test above turns that down if the path goes on.
        list = &(*found)["children"];
    }
    return found;
}

ordered_json* FindComponent(ordered_json& object, std::string_view type) {
    if (!object.contains("components") || !object["components"].is_array())
        return nullptr;
    for (auto& c : object["components"]) {
        if (c.is_object() && c.value("type", "") == type)
            return &c;
    }
    return nullptr;
}

// The first component of a type anywhere in the scene or below an object.
ordered_json* FindComponentBelow(ordered_json& objects, std::string_view type) {
    if (!objects.is_array())
        return nullptr;
    for (auto& object : objects) {
        if (!object.is_object())
            continue;
        // Depth first: an object's own components, then everything below it, then its next
        // sibling.
        if (ordered_json* c = FindComponent(object, type))
            return c;
        // Asked first because subscripting would add the key to an object that lacks it.
        if (object.contains("children")) {
            if (ordered_json* c = FindComponentBelow(object["children"], type))
                return c;
        }
    }
    return nullptr;
}

// Reads one number of a pair in the object's "rect", or 0 when the rect or field is absent or
// malformed. `index` must be 0 or 1, as only two elements are checked for. The tests run in this
// order because a missing key must not be subscripted on a const value.
float RectNumber(const ordered_json& object, const char* field, int index) {
    const auto& rect = object.value("rect", ordered_json::object());
    if (!rect.contains(field) || !rect[field].is_array() || rect[field].size() < 2 ||
        !rect[field][index].is_number())
        return 0;
    return rect[field][index].get<float>();
}

// Numbers the slot and moves it down by `offset`; y grows upwards, so moving down is a
// subtraction. A slot at y -40 moved by 550 ends at -590.
void RenameSlot(ordered_json& slot, const std::string& name, int index, float offset) {
    slot["name"] = name + std::to_string(index);
    auto& rect = slot["rect"];
    // Without a full pair here, writing element 1 would leave element 0 null instead of a number.
    if (!rect.contains("anchoredPosition"))
        rect["anchoredPosition"] = {0, 0};
    rect["anchoredPosition"][1] = RectNumber(slot, "anchoredPosition", 1) - offset;
}

// One picture-and-caption slot per screenshot, made from the scene's first, evenly spaced; the
// scroll content is exactly as tall as they are.
bool MakeScreenshotSlots(ordered_json& scene, std::size_t count, std::string& error) {
    // The objects are found through the scene's own references: the manager names the screen, and
    // the first ScrollView below that screen names its content.
    ordered_json* manager = FindComponentBelow(scene["objects"], "WindowsManager");
    if (!manager || !manager->contains("screenshotsScreen")) {
        error = "the scene has no WindowsManager.screenshotsScreen";
        return false;
    }
    ordered_json* screen = FindObject(scene, manager->value("screenshotsScreen", ""));
    ordered_json* scroll =
        screen ? FindComponentBelow((*screen)["children"], "ScrollView") : nullptr;
    // The content path starts at the scene's root, not at the screen, so the lookup begins again
    // from the whole scene.
    ordered_json* content = scroll ? FindObject(scene, scroll->value("content", "")) : nullptr;
    if (!content || !content->contains("children") || (*content)["children"].size() < 2) {
        error = "the screenshots screen has no scroll content with a picture and a caption slot";
        return false;
    }
    // The templates are told apart by place alone: the picture must be the first child and the
    // caption the second.
    const ordered_json picture = (*content)["children"][0];
    const ordered_json caption = (*content)["children"][1];
    // Positions are negative downwards, so negating them gives distances from the content's top.
    const float top = -RectNumber(picture, "anchoredPosition", 1);
    const float captionBottom =
        -RectNumber(caption, "anchoredPosition", 1) + RectNumber(caption, "sizeDelta", 1);
    // The gap below a caption is the margin above the first picture, less a quarter.
    const float gap = top * 0.75f;
    // The step from one picture to the next. With a picture at -40 and a caption at -500 that is
    // 60 tall, top is 40, the caption ends at 560, the gap is 30 and the pitch is 560 - 40 + 30 =
    // 550.
    const float pitch = captionBottom - top + gap;
    ordered_json children = ordered_json::array();
    for (std::size_t i = 0; i < count; ++i) {
        const int n = static_cast<int>(i) + 1;
        ordered_json shot = picture;
        RenameSlot(shot, "Shot", n, pitch * static_cast<float>(i));
        // Bundle copies the pictures to these same numbered names, counting from 1; the two must
        // change together.
        if (ordered_json* image = FindComponent(shot, "Image"))
            (*image)["sprite"] = "images/screenshot_" + std::to_string(n) + ".png";
        ordered_json text = caption;
        RenameSlot(text, "Caption", n, pitch * static_cast<float>(i));
        // Must match the "shot_N" keys that Bundle writes to showcase.csv.
        if (ordered_json* phrase = FindComponent(text, "LocalizedTextMesh"))
            (*phrase)["phrase"] = "shot_" + std::to_string(n);
        children.push_back(std::move(shot));
        children.push_back(std::move(text));
    }
    // Further children of the content (none today) keep their places after the slots.
    for (std::size_t i = 2; i < (*content)["children"].size(); ++i)
        children.push_back((*content)["children"][i]);
    (*content)["children"] = std::move(children);
    auto& rect = (*content)["rect"];
    if (!rect.contains("sizeDelta"))
        rect["sizeDelta"] = {0, 0};
    // Ends one gap below the last caption. With the numbers above and three screenshots it is 40 +
    // 3 * 550 = 1690, while the last caption ends at 560 + 2 * 550 = 1660.
    rect["sizeDelta"][1] = top + pitch * static_cast<float>(count);
    return true;
}

// Every "theme:<role>" string becomes the role's colour; every other string has its
// placeholders filled in.
void ApplyTemplate(ordered_json& value, const std::map<std::string, Color>& theme,
                   const Placeholders& values, std::vector<std::string>& unknownRoles) {
    if (value.is_object() || value.is_array()) {
        // Visits values only, so object keys are left as they are even if they hold a placeholder.
        for (auto& child : value)
            ApplyTemplate(child, theme, values, unknownRoles);
        return;
    }
    if (!value.is_string())
        return;
    // This refers into `value` and dies once `value` is assigned. That is why the role is copied
    // out first and Fill takes its text by value.
    const std::string& s = value.get_ref<const std::string&>();
    if (s.rfind(kThemePrefix, 0) == 0) {
        const std::string role = s.substr(kThemePrefix.size());
        auto it = theme.find(role);
        if (it == theme.end()) {
            // The string stays as it is and the role is handed back; Bundle turns each one into an
            // error, so such a scene is not put in place.
            unknownRoles.push_back(role);
            return;
        }
        value = ordered_json::array({it->second.r, it->second.g, it->second.b, it->second.a});
        return;
    }
    if (s.find('%') != std::string::npos)
        value = Fill(s, values);
}

// Takes three or four numbers; with three, as in [0.8, 0.85, 0.95], alpha is 1. Bundle leaves out
// entries of the app's theme that don't have this form.
std::optional<Color> ColorOf(const nlohmann::json& v) {
    if (!v.is_array() || v.size() < 3 || v.size() > 4)
        return std::nullopt;
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number())
            return std::nullopt;
        c[i] = v[i].get<float>();
    }
    return Color{c[0], c[1], c[2], c[3]};
}

// A phrase table with its header as row 0 and the phrase key in column 0. A language's column
// stays -1 when the header doesn't name it.
struct Table {
    std::vector<std::vector<std::string>> rows;
    int english = -1, russian = -1;

    // Testing for a column above 0 rejects both an absent language and the key column. The pointer
    // leads into `rows`, so it lasts only while the table is neither changed nor moved from.
    const std::string* Cell(const std::string& phrase, int column) const {
        for (const auto& row : rows) {
            if (!row.empty() && row[0] == phrase && column > 0 &&
                static_cast<std::size_t>(column) < row.size())
                return &row[static_cast<std::size_t>(column)];
        }
        return nullptr;
    }
};

std::optional<Table> ReadTable(const fs::path& path, std::string& error) {
    auto text = ReadFile(path, kTableBytes);
    if (!text) {
        error = "can't read '" + path.string() + "'";
        return std::nullopt;
    }
    auto csv = localization::ReadCsv(*text);
    if (!csv.ok || csv.rows.empty()) {
        error = "'" + path.string() + "': " + (csv.ok ? "no header row" : csv.error);
        return std::nullopt;
    }
    Table table;
    for (auto& row : csv.rows)
        table.rows.push_back(std::move(row.fields));
    // Taken after the last push_back, since growing `rows` would move the header row. The language
    // columns are found by name, so their order in the file doesn't matter.
    const auto& header = table.rows[0];
    for (std::size_t i = 1; i < header.size(); ++i) {
        if (header[i] == "English")
            table.english = static_cast<int>(i);
        if (header[i] == "Russian")
            table.russian = static_cast<int>(i);
    }
    return table;
}

// Puts args[0] in place of {0}, args[1] in place of {1} and so on: "v{0}, {1}" with "1.2" and "5
// MB" gives "v1.2, 5 MB". A null format, meaning a phrase the table lacks, gives an empty string.
std::string FormatPhrase(const std::string* format, const std::vector<std::string>& args) {
    if (!format)
        return {};
    std::string out = *format;
    for (std::size_t i = 0; i < args.size(); ++i)
        ReplaceAll(out, "{" + std::to_string(i) + "}", args[i]);
    return out;
}

// Whether the target may be replaced: it is absent, an empty folder, or a folder holding both the
// app info file and scene.json. Bundle deletes what was there, so this keeps it from taking an
// unrelated folder. A link is refused, as its own status is looked at.
bool IsPreviousBundle(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec)))
        return true;
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        return false;
    if (fs::is_empty(folder, ec))
        return true;
    return fs::is_regular_file(fs::symlink_status(folder / kAppInfoFile, ec)) &&
           fs::is_regular_file(fs::symlink_status(folder / "scene.json", ec));
}

}  // namespace

// The first behaviour pack names the add-on; without one the first pack does, and with no packs
// the title is empty.
Localized AddonFacts::Title() const {
    for (const PackFacts& p : packs) {
        if (p.kind == "behavior_packs")
            return p.name;
    }
    return packs.empty() ? Localized{} : packs.front().name;
}

// The first pack that has a version decides, whatever its kind; packs whose manifest gave none are
// passed over.
std::string AddonFacts::Version() const {
    for (const PackFacts& p : packs) {
        if (!p.version.empty())
            return ShortVersion(p.version);
    }
    return {};
}

std::string AddonFacts::MinEngineVersion() const {
    for (const PackFacts& p : packs) {
        if (!p.minEngineVersion.empty())
            return ShortVersion(p.minEngineVersion);
    }
    return {};
}

std::string ShortVersion(const std::string& version) {
    if (std::count(version.begin(), version.end(), '.') == 2 && version.size() > 2 &&
        version.compare(version.size() - 2, 2, ".0") == 0)
        return version.substr(0, version.size() - 2);
    return version;
}

Localized FormatSize(std::uint64_t bytes) {
    constexpr std::uint64_t kKiB = 1024, kMiB = 1024 * 1024;
    if (bytes < kMiB) {
        // Rounded up and at least 1: 1025 bytes are 2 KB, and an empty file is 1 KB.
        const std::uint64_t kb = std::max<std::uint64_t>(1, (bytes + kKiB - 1) / kKiB);
        return {std::to_string(kb) + " KB", std::to_string(kb) + " КБ"};
    }
    // Tenths of a MiB, rounded up.
    const std::uint64_t tenths = (bytes * 10 + kMiB - 1) / kMiB;
    const std::string whole = std::to_string(tenths / 10), part = std::to_string(tenths % 10);
    if (tenths % 10 == 0)
        return {whole + " MB", whole + " МБ"};
    return {whole + "." + part + " MB", whole + "," + part + " МБ"};
}

// Takes year, month and day from fixed places in the ten characters. A day "01" prints as 1, and a
// month "03" picks index 2, the third name. Text of another length, a month outside 1 to 12 or a
// day below 1 comes back unchanged in both languages.
Localized FormatDate(const std::string& isoDate) {
    static const char* const kEnglish[] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
    static const char* const kRussian[] = {"января",   "февраля", "марта",  "апреля",
                                           "мая",      "июня",    "июля",   "августа",
                                           "сентября", "октября", "ноября", "декабря"};
    if (isoDate.size() != 10)
        return {isoDate, isoDate};
    const int month = std::atoi(isoDate.substr(5, 2).c_str());
    const int day = std::atoi(isoDate.substr(8, 2).c_str());
    if (month < 1 || month > 12 || day < 1)
        return {isoDate, isoDate};
    const std::string year = isoDate.substr(0, 4);
    return {std::to_string(day) + " " + kEnglish[month - 1] + " " + year,
            std::to_string(day) + " " + kRussian[month - 1] + " " + year + " г."};
}

// Unpacks the packs to a scratch folder and copies what it needs into the result, as the folder
// goes when this returns. Only failing to open the archive, make the folder or unpack is an error;
// a bad manifest just leaves that pack's versions empty and its name as the archive gave it.
std::optional<AddonFacts> ReadAddonFacts(const fs::path& archive, std::string& error) {
    auto opened = desktop::AddonArchive::Open(archive);
    if (!opened) {
        error = opened.Error();
        return std::nullopt;
    }
    AddonFacts facts;
    std::error_code ec;
    facts.archiveBytes = fs::file_size(archive, ec);
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        error = "can't make a scratch folder to read the add-on's packs";
        return std::nullopt;
    }
    if (auto written = opened.Value().ExtractPacks(scratch.Path()); !written) {
        error = written.Error();
        return std::nullopt;
    }
    for (const desktop::AddonPack& pack : opened.Value().Packs()) {
        PackFacts p;
        p.uuid = pack.uuid;
        p.kind = pack.kind;
        // Both languages start from the archive's name; only the Russian one may be replaced
        // below.
        p.name = {pack.name, pack.name};
        const fs::path root = scratch.Path() / pack.kind / pack.uuid;
        if (auto text = ReadFile(root / "manifest.json", kManifestBytes)) {
            if (!engine::JsonUtility::NestsDeeperThan(*text, kJsonDepth)) {
                // With exceptions off, a syntax error gives a discarded value, which the is_object
                // test then rejects.
                auto manifest = nlohmann::json::parse(*text, nullptr, false);
                if (manifest.is_object() && manifest.contains("header") &&
                    manifest["header"].is_object()) {
                    const auto& header = manifest["header"];
                    if (header.contains("version"))
                        p.version = VersionText(header["version"]);
                    if (header.contains("min_engine_version"))
                        p.minEngineVersion = VersionText(header["min_engine_version"]);
                    // A name that is a key of the pack's texts has a Russian translation there.
                    if (header.contains("name") && header["name"].is_string()) {
                        const std::string key = header["name"].get<std::string>();
                        // A plain name finds no line in this file and is kept. A language file
                        // over the size limit counts as absent, with the same result.
                        if (auto ru = ReadFile(root / "texts" / "ru_RU.lang", kManifestBytes)) {
                            std::string value = LangValue(*ru, key);
                            if (!value.empty())
                                p.name.ru = value;
                        }
                    }
                }
            }
        }
        // The first pack with a readable icon supplies it; one that is missing or too large leaves
        // the choice to the next pack.
        if (facts.icon.empty()) {
            if (auto icon = ReadFile(root / "pack_icon.png", kIconBytes))
                facts.icon = std::move(*icon);
        }
        facts.packs.push_back(std::move(p));
    }
    return facts;
}

Problems Bundle(const Showcase& showcase, const fs::path& appAssets, const fs::path& out) {
    Problems problems;
    const ShowcaseConfig& c = showcase.config;
    // Adds one last error and returns it together with those collected before it.
    auto fail = [&](std::string message) {
        problems.Error("bundle", "", std::move(message));
        return problems;
    };
    std::error_code ec;
    // A path that ends in a slash has an empty filename(), and the staging and old names are built
    // from that name.
    if (out.empty() || out.filename().empty())
        return fail("--out needs a folder name");
    if (!IsPreviousBundle(out))
        return fail("'" + out.string() +
                    "' is neither empty nor a bundle made before: choose a new folder");

    std::string error;
    auto facts = ReadAddonFacts(showcase.PathOf(c.addon.archive), error);
    if (!facts) {
        problems.Error(c.addon.archive, "", error);
        return problems;
    }

    // The theme: the app's roles and colours, the showcase's colours over them.
    std::map<std::string, Color> theme;
    // A theme.json that can't be read or parsed leaves the map empty, so every role the showcase
    // or the scene then names is reported as unknown.
    if (auto text = ReadFile(appAssets / "theme.json", kTableBytes)) {
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_object()) {
            for (const auto& [role, value] : doc.items()) {
                if (auto color = ColorOf(value))
                    theme[role] = *color;
            }
        }
    }
    // These views point at the map's keys. They hold because map nodes don't move and the loop
    // below only assigns to roles already there.
    std::vector<std::string_view> roles;
    for (const auto& [role, color] : theme)
        roles.push_back(role);
    for (const auto& [role, color] : c.theme) {
        // A showcase may recolour a role but not add one. The loop goes on so that each unknown
        // role is reported at once.
        if (!theme.contains(role)) {
            std::string near = NearestName(role, roles);
            problems.Error(std::string(kConfigFileName), "theme." + role,
                           "the app has no colour role '" + role + "'" +
                               (near.empty() ? "" : "; did you mean '" + near + "'?"));
            continue;
        }
        theme[role] = color;
    }

    // Each language falls back on its own, so a config that gives only the English title still
    // gets the Russian one from the packs.
    const Localized title{c.addon.title.en.empty() ? facts->Title().en : c.addon.title.en,
                          c.addon.title.ru.empty() ? facts->Title().ru : c.addon.title.ru};
    const Localized date = FormatDate(c.privacy.date);
    // The scene gets the policy's full address, while the phrase tables get it without its scheme.
    // The add-on is named without its folders because it is copied straight into "addons".
    const Placeholders scenePlaceholders = {
        {"%ADDON_FILE%", fs::path(c.addon.archive).filename().string()},
        {"%ADDON_SAVE_NAME%", title.en},
        {"%POLICY_URL%", c.privacy.policyUrl},
        {"%EMAIL%", c.privacy.email},
        {"%ADS_KEYS_URL%", c.ads.keysUrl},
        {"%ADS_APP%", c.ads.defaults.app},
        {"%ADS_BANNER%", c.ads.defaults.banner},
        {"%ADS_INTERSTITIAL%", c.ads.defaults.interstitial},
        {"%ADS_REWARDED%", c.ads.defaults.rewarded},
        {"%ADS_NATIVE%", c.ads.defaults.native},
        {"%ADS_SECONDARY%", c.ads.secondaryId},
    };
    // A named network follows its part in brackets: "our primary advertising network (Name)".
    auto network = [](const Localized& name, bool russian) {
        const std::string& text = russian ? name.ru : name.en;
        // The leading space belongs to the value, so a phrase with no network name has no stray
        // space before what follows.
        return text.empty() ? std::string() : " (" + text + ")";
    };
    auto textPlaceholders = [&](bool russian) {
        return Placeholders{{"%APP%", russian ? c.app.name.ru : c.app.name.en},
                            {"%AD_PRIMARY_NAME%", network(c.ads.primaryName, russian)},
                            {"%AD_SECONDARY_NAME%", network(c.ads.secondaryName, russian)},
                            {"%ADDON%", russian ? title.ru : title.en},
                            {"%EMAIL%", c.privacy.email},
                            {"%POLICY%", WithoutScheme(c.privacy.policyUrl)},
                            {"%DATE%", russian ? date.ru : date.en}};
    };

    // Made beside the target and swapped in whole, so a failed bundle leaves the old one.
    const fs::path staging =
        out.parent_path() / (out.filename().string() + std::string(kStagingSuffix));
    const fs::path old = out.parent_path() / (out.filename().string() + std::string(kOldSuffix));
    // CopyTree only adds and overwrites, so files left in staging by an interrupted run would end
    // up in the new bundle.
    fs::remove_all(staging, ec);
    fs::remove_all(old, ec);
    if (!CopyTree(appAssets, staging, error))
        return fail(error);
    // Deletes staging on any return from here on, until its path is cleared after the swap.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code e;
            if (!path.empty())
                fs::remove_all(path, e);
        }
    } cleanup{staging};

    // The scene.
    auto sceneText = ReadFile(staging / "scene.json", kSceneBytes);
    if (!sceneText || engine::JsonUtility::NestsDeeperThan(*sceneText, kJsonDepth))
        return fail("the app's scene.json is missing, too large or too deep");
    ordered_json scene = ordered_json::parse(*sceneText, nullptr, false);
    if (!scene.is_object())
        return fail("the app's scene.json is not a JSON object");
    // Done before the template is applied, so a single pass also covers the copied slots.
    if (!MakeScreenshotSlots(scene, c.screenshots.size(), error))
        return fail(error);
    std::vector<std::string> unknownRoles;
    ApplyTemplate(scene, theme, scenePlaceholders, unknownRoles);
    for (const std::string& role : unknownRoles)
        problems.Error(
            "scene.json", "",
            "the scene names colour role '" + role + "' that the app's theme.json lacks");
    if (!WriteFile(staging / "scene.json", scene.dump(1) + "\n"))
        return fail("can't write scene.json");

    // The generic phrases, filled in; then the showcase's own.
    std::optional<Table> app;
    for (const auto& entry : fs::directory_iterator(staging / "localization", ec)) {
        if (entry.path().extension() != ".csv")
            continue;
        auto table = ReadTable(entry.path(), error);
        if (!table)
            return fail(error);
        for (auto& row : table->rows) {
            // Column 0 holds the keys and is left alone. Any column but the Russian one gets the
            // English values.
            for (std::size_t i = 1; i < row.size(); ++i)
                row[i] = Fill(row[i], textPlaceholders(static_cast<int>(i) == table->russian));
        }
        if (!WriteFile(entry.path(), CsvText(table->rows)))
            return fail("can't write " + entry.path().filename().string());
        // Folder order is not fixed, so screens.csv takes over whether it comes before or after
        // the others; without it the first table read is used. The add-on's fact phrases are
        // looked up in this table.
        if (!app || entry.path().filename() == "screens.csv")
            app = std::move(*table);
    }
    if (ec || !app)
        return fail("the app's assets hold no localization/*.csv");
    const Localized size = FormatSize(facts->archiveBytes);
    // An add-on whose packs give no version is shown with the app's version instead.
    const std::string version = facts->Version().empty() ? c.app.version.name : facts->Version();
    const std::string needs = facts->MinEngineVersion();
    // Joins the publisher's text, a blank line and the version and size line, then a line on the
    // game version needed if a pack names one.
    auto description = [&](bool russian) {
        const int column = russian ? app->russian : app->english;
        std::string text = Trimmed(russian ? showcase.description.ru : showcase.description.en);
        text += "\n\n" + FormatPhrase(app->Cell("addon_facts", column),
                                      {version, russian ? size.ru : size.en});
        if (!needs.empty())
            text += "\n" + FormatPhrase(app->Cell("addon_needs_game", column), {needs});
        return text;
    };
    // Written after the loop over the template's tables, so a placeholder typed in the showcase's
    // own texts is not filled in.
    std::vector<std::vector<std::string>> own = {
        {"key", "English", "Russian"},
        {"addon_title", title.en, title.ru},
        {"description_rich", description(false), description(true)},
        {"help_rich", Trimmed(showcase.manual.en), Trimmed(showcase.manual.ru)},
    };
    for (std::size_t i = 0; i < c.screenshots.size(); ++i)
        own.push_back({"shot_" + std::to_string(i + 1), c.screenshots[i].caption.en,
                       c.screenshots[i].caption.ru});
    if (!WriteFile(staging / "localization" / "showcase.csv", CsvText(own)))
        return fail("can't write localization/showcase.csv");

    // The pictures and the add-on, under the names the scene uses.
    fs::create_directories(staging / "images", ec);
    fs::create_directories(staging / "addons", ec);
    // A failure is recorded under the source file's name and the next copy still runs, so one pass
    // reports each file that can't be copied.
    auto copy = [&](const std::string& from, const fs::path& to) {
        fs::copy_file(showcase.PathOf(from), staging / to, fs::copy_options::overwrite_existing,
                      ec);
        if (ec)
            problems.Error(from, "", "can't copy into the bundle: " + ec.message());
    };
    copy(c.addon.archive, fs::path("addons") / fs::path(c.addon.archive).filename());
    // Pictures are copied byte for byte under the fixed names the scene expects, with no
    // conversion.
    copy(c.cover, "images/addon_cover.png");
    for (std::size_t i = 0; i < c.screenshots.size(); ++i)
        copy(c.screenshots[i].file, "images/screenshot_" + std::to_string(i + 1) + ".png");
    // The config's icon comes first, then the one from the packs; with neither, the info file has
    // no "icon" field.
    bool hasIcon = true;
    if (!c.app.icon.empty())
        copy(c.app.icon, "images/app_icon.png");
    else if (!facts->icon.empty())
        WriteFile(staging / "images" / "app_icon.png", facts->icon);
    else
        hasIcon = false;

    ordered_json info = {
        {"format", kFormat},
        {"id", c.app.id},
        {"name", {{"en", c.app.name.en}, {"ru", c.app.name.ru}}},
        {"version", {{"name", c.app.version.name}, {"code", c.app.version.code}}},
    };
    if (hasIcon)
        info["icon"] = "images/app_icon.png";
    // Together with scene.json this file is what lets IsPreviousBundle accept the folder as
    // replaceable next time.
    if (!WriteFile(staging / kAppInfoFile, info.dump(2) + "\n"))
        return fail("can't write app.json");
    // The last stop before the target is touched: errors collected along the way end here, and
    // staging is deleted.
    if (problems.HasErrors())
        return problems;

    const bool replacing = fs::exists(fs::symlink_status(out, ec));
    // Asking about an absent target may leave an error in `ec`, which would block the rename
    // below.
    ec.clear();
    if (replacing)
        fs::rename(out, old, ec);
    if (!ec) {
        fs::rename(staging, out, ec);
        // If the new bundle can't be moved in, the old one is moved back under its own name.
        if (ec && replacing) {
            std::error_code back;
            fs::rename(old, out, back);
        }
    }
    if (ec)
        return fail("can't put the bundle in place at '" + out.string() + "': " + ec.message());
    // Staging has become the bundle, so the cleanup has nothing left to delete. The old bundle is
    // removed only now, and failing to remove it is not reported.
    cleanup.path.clear();
    fs::remove_all(old, ec);
    return problems;
}

}  // namespace showcase

/*
 * Gathers everything found about one showcase into a single Report, going on after a finding
 * wherever it can. CheckShowcase loads the folder, then checks the app id, texts, pictures, add-on
 * and ad keys, and last the layout. The order matters: ReadSiblings supplies the ids and UUIDs
 * that the identity and archive checks compare with, the packs from the archive can supply the
 * icon, and the archive's outcome helps decide whether the layout is checked at all.
 */
#include "app/PublishCheck.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <system_error>

#include "app/PublishChecks.h"
#include "app/PublishReport.h"
#include "app/SceneLook.h"
#include "app/Showcase.h"
#include "app/ShowcaseBundle.h"
#include "platform/storage/Files.h"

namespace publish {

namespace fs = std::filesystem;

namespace {

// Lines count from 1, so 0 means the problem has no position. It is then named by its field, or by
// the file alone when there is no field either.
std::string Where(const showcase::Problem& p) {
    if (p.line > 0)
        return p.file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
    return p.field.empty() ? p.file : p.file + ": " + p.field;
}

void Add(const showcase::Problems& problems, Report& report) {
    for (const showcase::Problem& p : problems.list) {
        if (p.severity == showcase::Severity::Error)
            report.Error(Where(p), p.message);
        else
            report.Warning(Where(p), p.message);
    }
}

// Gives findings made here the same "file: field" form that Where gives the loader's.
std::string Field(const std::string& field) {
    return std::string(showcase::kConfigFileName) + ": " + field;
}

// The showcases beside this one: their folder names by app id and by pack UUID.
struct Siblings {
    std::map<std::string, std::string> byAppId;
    std::map<std::string, std::string> byUuid;
};

// A neighbour that can't be read is passed over in silence, since its faults are not this
// showcase's.
Siblings ReadSiblings(const fs::path& folder) {
    Siblings siblings;
    std::error_code ec;
    // Resolving the path first gives a usable parent: parent_path() of "." is empty, and that of
    // "show/" is "show" itself.
    const fs::path self = fs::weakly_canonical(folder, ec);
    const fs::path parent = self.parent_path();
    // A parent of showcases holds a handful; a huge folder is not read past this.
    constexpr int kMaxSiblings = 256;
    int seen = 0;
    for (const auto& entry : engine::Files::ListFolder(parent, ec)) {
        // Counts every entry, plain files and this showcase included, so the limit bounds the
        // listing and not just the showcases found.
        if (++seen > kMaxSiblings)
            break;
        std::error_code entryError;
        // Without the equivalent test the showcase would meet its own id and UUIDs and be reported
        // as a duplicate of itself.
        if (!entry.is_directory(entryError) || fs::equivalent(entry.path(), self, entryError))
            continue;
        const fs::path configFile = entry.path() / showcase::kConfigFileName;
        auto bytes = engine::Files::ReadAllBytes(configFile, nullptr,
                                                 showcase::ShowcaseLimits{}.configBytes);
        if (!bytes)
            continue;
        auto parsed = showcase::ParseConfig(engine::Files::AsText(*bytes));
        // A neighbour whose config has mistakes still takes up its id, so the partial config
        // serves as well.
        const auto& config = parsed.config ? parsed.config : parsed.partial;
        if (!config)
            continue;
        const std::string name =
            std::string("'").append(entry.path().filename().string()).append("'");
        // emplace keeps the first folder seen for an id, and likewise for a UUID below, so a
        // finding names one neighbour even when several share it.
        if (!config->app.id.empty())
            siblings.byAppId.emplace(config->app.id, name);
        if (config->addon.archive.empty())
            continue;
        for (const std::string& uuid : ArchiveUuids(entry.path() / config->addon.archive))
            siblings.byUuid.emplace(uuid, name);
    }
    return siblings;
}

}  // namespace

Report CheckShowcase(const CheckOptions& options) {
    Report report;
    const fs::path folder = options.folder;
    showcase::LoadResult loaded = showcase::Load(folder);
    Add(loaded.problems, report);
    // With a mistake in the config, its files are still checked as far as it names them.
    if (!loaded.showcase && !loaded.partial) {
        // Makes sure that a showcase that gave nothing to check never ends in a report without
        // errors.
        if (!report.HasErrors())
            report.Error(std::string(showcase::kConfigFileName), "the showcase can't be read");
        return report;
    }
    // Declared out here because show, below, is a reference that may bind to it and is used to the
    // end of the function.
    showcase::Showcase partial;
    if (!loaded.showcase) {
        partial.folder = folder;
        partial.config = *loaded.partial;
    }
    const showcase::Showcase& show = loaded.showcase ? *loaded.showcase : partial;
    const showcase::ShowcaseConfig& config = show.config;
    const Siblings siblings = ReadSiblings(folder);

    // The app's identity.
    if (auto other = siblings.byAppId.find(config.app.id);
        !config.app.id.empty() && other != siblings.byAppId.end())
        report.Error(Field("app.id"), "'" + config.app.id + "' is the id of the showcase " +
                                          other->second + " too: give this app an id of its own");

    // Texts.
    auto text = [&](const std::string& file, const std::string& field) {
        // A text the config doesn't name is skipped, not reported.
        if (!file.empty())
            CheckTextFile(show.PathOf(file), file, Field(field), report);
    };
    text(config.addon.description.en, "addon.description.en");
    text(config.addon.description.ru, "addon.description.ru");
    text(config.addon.manual.en, "addon.manual.en");
    text(config.addon.manual.ru, "addon.manual.ru");

    // Pictures.
    if (!config.app.icon.empty())
        CheckPictureFile(show.PathOf(config.app.icon), Field("app.icon"), PictureRole::Icon,
                         report);
    if (!config.cover.empty())
        CheckPictureFile(show.PathOf(config.cover), Field("cover"), PictureRole::Cover, report);
    for (size_t i = 0; i < config.screenshots.size(); ++i) {
        if (!config.screenshots[i].file.empty())
            CheckPictureFile(show.PathOf(config.screenshots[i].file),
                             Field("screenshots[" + std::to_string(i) + "].file"),
                             PictureRole::Screenshot, report);
    }

    // The add-on, and the app's icon from its first pack when the config names none.
    const int errorsBeforeArchive = report.ErrorCount();
    // The error count taken just before lets the layout step tell errors of the archive from
    // earlier ones. A config without an archive gives no packs and adds no error.
    const std::vector<PackFacts> packs =
        config.addon.archive.empty()
            ? std::vector<PackFacts>{}
            : CheckArchiveFile(show.PathOf(config.addon.archive), Field("addon.archive"),
                               siblings.byUuid, report);
    if (config.app.icon.empty() && !packs.empty()) {
        // Takes the first pack that has an icon, which need not be the first pack. That icon is
        // held to the same role as one named in the config, and the finding names the pack it came
        // from.
        auto withIcon = std::find_if(packs.begin(), packs.end(),
                                     [](const PackFacts& p) { return !p.icon.empty(); });
        if (withIcon == packs.end())
            report.Warning(Field("app.icon"),
                           "the app has no icon and would show the system's default one: name "
                           "one, or give a pack of the add-on its pack_icon.png");
        else
            CheckPictureHead(withIcon->icon, "the icon of the pack '" + withIcon->name + "'",
                             Field("app.icon"), PictureRole::Icon, report);
    }

    // Ads.
    const std::pair<const char*, const std::string*> keys[] = {
        {"ads.defaults.app", &config.ads.defaults.app},
        {"ads.defaults.banner", &config.ads.defaults.banner},
        {"ads.defaults.interstitial", &config.ads.defaults.interstitial},
        {"ads.defaults.rewarded", &config.ads.defaults.rewarded},
        {"ads.defaults.native", &config.ads.defaults.native},
        {"ads.secondary", &config.ads.secondaryId}};
    for (auto [field, value] : keys) {
        // Empty keys are left out, so only a key that was filled in can be reported as a sample.
        if (!value->empty() && IsSampleAdKey(*value))
            report.Error(Field(field), "'" + *value +
                                           "' is a sample key, which earns nothing: put the "
                                           "app's own key from the ad network");
    }

    // The layout, on the app the showcase makes; only a showcase without errors makes one. An
    // add-on that doesn't install makes none either, and its fault is said once, above.
    const bool archiveInstalls = report.ErrorCount() == errorsBeforeArchive || !packs.empty();
    // Say the count was 2 before the archive and 3 after: with no packs the add-on doesn't
    // install, but with one pack it still does. Errors in texts, pictures or ad keys don't hold
    // the layout back, as the condition doesn't look at them.
    if (options.layout && loaded.showcase && archiveInstalls) {
        ScratchFolder scratch("check-bundle");
        const fs::path assets = scratch.Path() / "assets";
        const showcase::Problems bundled = showcase::Bundle(show, options.appAssets, assets);
        // The bundle's own problems join the report, and an error among them leaves the layout
        // unchecked, as there is no complete app to lay out.
        Add(bundled, report);
        if (scratch.Path().empty()) {
            report.Error("layout", "no temporary folder to make the app in");
        } else if (!bundled.HasErrors()) {
            look::LayoutCheckOptions layout;
            layout.assetsDir = assets.string();
            for (const look::LayoutProblem& p : look::CheckLayout(layout)) {
                if (p.warning)
                    report.Warning("layout " + p.where, p.what);
                else
                    report.Error("layout " + p.where, p.what);
            }
        }
    } else if (options.layout) {
        // Only a warning, because the cause is already in the report as an error. When both
        // reasons apply, the add-on's is the one given.
        report.Warning("layout", archiveInstalls
                                     ? "not checked: the app is made only from a showcase "
                                       "without errors"
                                     : "not checked: the app is made only from an add-on "
                                       "that installs");
    }
    return report;
}

}  // namespace publish

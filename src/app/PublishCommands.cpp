/*
 * Turns the words after `publish check`, `shots` and `preview` into options, runs the work and
 * gives back the exit status. Each command reads all its words before it touches the showcase, so
 * a mistyped option costs nothing. Shots loads the showcase and bundles it into a scratch folder
 * that must last until the pictures are written. Preview hands over a callback that loads the
 * showcase again for each start of the app.
 */
#include "app/PublishCommands.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/PublishCheck.h"
#include "app/PublishChecks.h"
#include "app/PublishPreview.h"
#include "app/PublishShots.h"
#include "app/SceneLook.h"
#include "app/Showcase.h"
#include "app/ShowcaseBundle.h"

namespace fs = std::filesystem;

namespace {

// Returns the status so that a caller can print and leave in one statement. It also serves
// failures after the words were read, such as a missing temporary folder, so status 2 is wider
// than the name says.
int BadArguments(const std::string& verb, const std::string& message) {
    std::fprintf(stderr, "addon-showcase publish %s: %s\n", verb.c_str(), message.c_str());
    return 2;
}

std::optional<look::ScreenSize> ParseSize(const std::string& text) {
    auto size = showcase::ParseStoreSize(text);
    if (!size)
        return std::nullopt;
    return look::ScreenSize{size->width, size->height};
}

// Short and long forms both become the long name, which is what the later steps get. The match is
// exact: `en` gives English, `EN` is refused.
std::optional<std::string> ParseLanguage(const std::string& text) {
    if (text == "English" || text == "en")
        return "English";
    if (text == "Russian" || text == "ru")
        return "Russian";
    return std::nullopt;
}

// The link in /proc leads to the running binary whatever name it was started by. Only if it can't
// be resolved is the caller's path used, made absolute.
fs::path Executable(const std::string& executablePath) {
    std::error_code ec;
    fs::path self = fs::canonical("/proc/self/exe", ec);
    return ec ? fs::absolute(executablePath, ec) : self;
}

// The asset folder the app runs on for a showcase, made in `scratch`.
bool Bundle(const showcase::Showcase& show, const publish::ScratchFolder& scratch,
            std::string& assets, std::string& error) {
    if (scratch.Path().empty()) {
        error = "no temporary folder to make the app in";
        return false;
    }
    // The folder returned in `assets` lies inside `scratch`, so it is gone once `scratch` is
    // destroyed.
    const fs::path out = scratch.Path() / "assets";
    const showcase::Problems problems = showcase::Bundle(show, ADDON_SOURCE_ASSETS, out);
    // Printed before the test for errors, so warnings are seen even when the bundle succeeds.
    for (const showcase::Problem& p : problems.list)
        std::fprintf(stderr, "%s\n", p.ToString().c_str());
    if (problems.HasErrors()) {
        error = "the showcase can't be made into an app";
        return false;
    }
    assets = out.string();
    return true;
}

// Loads the showcase for a command that needs it whole; prints its problems.
std::optional<showcase::Showcase> LoadForUse(const fs::path& folder) {
    showcase::LoadResult loaded = showcase::Load(folder);
    for (const showcase::Problem& p : loaded.problems.list)
        std::fprintf(stderr, "%s\n", p.ToString().c_str());
    if (!loaded.showcase)
        std::fprintf(stderr, "the showcase has errors: run `addon-showcase publish check %s`\n",
                     folder.c_str());
    // A member isn't moved by a plain return; without std::move the whole showcase would be
    // copied.
    return std::move(loaded.showcase);
}

}  // namespace

// Doesn't go through LoadForUse: the check takes the folder itself, so a showcase that can't be
// loaded still gets its report. Warnings alone leave the status at 0. The report goes to stdout,
// while complaints about the arguments go to stderr.
int RunPublishCheck(const std::vector<std::string>& args, const std::string& /*executablePath*/) {
    publish::CheckOptions options;
    for (const std::string& arg : args) {
        if (arg == "--no-layout")
            options.layout = false;
        else if (arg.starts_with("-") || !options.folder.empty())
            return BadArguments("check",
                                "unexpected '" + arg + "'; usage: check DIR [--no-layout]");
        else
            options.folder = arg;
    }
    if (options.folder.empty())
        return BadArguments("check", "which showcase? usage: check DIR [--no-layout]");
    options.appAssets = ADDON_SOURCE_ASSETS;
    const publish::Report report = publish::CheckShowcase(options);
    std::fputs(report.Text().c_str(), stdout);
    return report.HasErrors() ? 1 : 0;
}

int RunPublishShots(const std::vector<std::string>& args, const std::string& /*executablePath*/) {
    publish::ShotsOptions options;
    fs::path folder;
    std::vector<std::string> languages;
    const char* usage = "usage: shots DIR --out OUT [--size WxH]... [--lang English|Russian]...";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that is the last word has no value, fails its own branch and ends in the last
        // one: `shots DIR --out` is answered with \"unexpected '--out'\" and the usage.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--out" && hasValue) {
            options.out = args[++i];
        } else if (arg == "--size" && hasValue) {
            auto size = ParseSize(args[++i]);
            if (!size)
                return BadArguments("shots", "--size needs WxH, e.g. 1080x1920");
            options.sizes.push_back(*size);
        } else if (arg == "--lang" && hasValue) {
            auto language = ParseLanguage(args[++i]);
            if (!language)
                return BadArguments("shots", "--lang takes English or Russian");
            languages.push_back(*language);
        } else if (!arg.starts_with("-") && folder.empty()) {
            folder = arg;
        } else {
            return BadArguments("shots", "unexpected '" + arg + "'; " + usage);
        }
    }
    if (folder.empty() || options.out.empty())
        return BadArguments("shots", usage);
    auto show = LoadForUse(folder);
    if (!show)
        return 1;
    // Sizes on the command line replace the config's list and don't add to it.
    if (options.sizes.empty()) {
        for (const showcase::StoreSize& s : show->config.storeSizes)
            options.sizes.push_back({s.width, s.height});
    }
    // Without --lang the default of ShotsOptions stays in force.
    if (!languages.empty())
        options.languages = languages;
    std::string error;
    // Declared at this level so that the bundled assets are still there while WriteStoreShots
    // runs.
    const publish::ScratchFolder scratch("shots");
    if (!Bundle(*show, scratch, options.assetsDir, error))
        return BadArguments("shots", error);
    std::vector<fs::path> written;
    const bool ok = publish::WriteStoreShots(options, written, error);
    // Listed before the result is looked at, so files written ahead of a failure are named too.
    for (const fs::path& file : written)
        std::printf("%s\n", file.c_str());
    if (!ok)
        return BadArguments("shots", error);
    return 0;
}

int RunPublishPreview(const std::vector<std::string>& args, const std::string& executablePath) {
    fs::path folder;
    std::vector<std::string> appArgs;
    const char* usage = "usage: preview DIR [--lang English|Russian] [--size WxH] [-- OPTION...]";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Everything after the dashes goes to the app unread, so DIR has to come before them;
        // otherwise the folder stays empty and the usage is shown.
        if (arg == "--") {
            appArgs.insert(appArgs.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (arg == "--size" && hasValue) {
            // Parsed only to refuse a bad size early; the app is given the text as typed.
            if (!ParseSize(args[i + 1]))
                return BadArguments("preview", "--size needs WxH, e.g. 540x960");
            // Put at the front, so a later option stands before an earlier one: `--lang en --size
            // 540x960` becomes `--size 540x960 --lang English`.
            appArgs.insert(appArgs.begin(), {"--size", args[++i]});
        } else if (arg == "--lang" && hasValue) {
            auto language = ParseLanguage(args[++i]);
            if (!language)
                return BadArguments("preview", "--lang takes English or Russian");
            appArgs.insert(appArgs.begin(), {"--lang", *language});
        } else if (!arg.starts_with("-") && folder.empty()) {
            folder = arg;
        } else {
            return BadArguments("preview", "unexpected '" + arg + "'; " + usage);
        }
    }
    if (folder.empty())
        return BadArguments("preview", usage);
    // Only the folder's existence is required here. Errors inside the showcase don't end the
    // command, because they can be mended while the preview waits.
    if (!fs::is_directory(folder))
        return BadArguments("preview", "'" + folder.string() + "' is not a folder");
    publish::PreviewOptions options;
    options.folder = folder;
    options.executable = Executable(executablePath).string();
    // The preview's app keeps its data (the chosen language, the game's folder) apart from the
    // published app's, across its restarts.
    const publish::ScratchFolder data("preview");
    if (data.Path().empty())
        return BadArguments("preview", "no temporary folder for the app's data");
    // Called for every start, so it sees the files as they are then. The loaded showcase serves
    // only to print problems and to refuse a broken one; the app is given the folder. `preview
    // demo --lang en` yields `--showcase demo --data-dir TMP --lang English`, TMP being the
    // scratch folder. The captures are references, which hold because RunPreview returns before
    // these locals go.
    options.prepare = [&](std::vector<std::string>& out, std::string& error) {
        showcase::LoadResult loaded = showcase::Load(folder);
        for (const showcase::Problem& p : loaded.problems.list)
            std::fprintf(stderr, "%s\n", p.ToString().c_str());
        if (!loaded.showcase) {
            error = "the showcase has errors";
            return false;
        }
        out = {"--showcase", folder.string(), "--data-dir", data.Path().string()};
        out.insert(out.end(), appArgs.begin(), appArgs.end());
        return true;
    };
    return publish::RunPreview(options);
}

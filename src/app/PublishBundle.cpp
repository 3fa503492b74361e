// `publish bundle DIR --out ASSETS`: the plain asset folder the app runs on.

#include <cstdio>

#include "app/Publish.h"
#include "app/Showcase.h"
#include "app/ShowcaseBundle.h"

namespace {

// Prints warnings as well as errors, but only errors make the status 1.
int PrintProblems(const showcase::Problems& problems, const std::string& folder) {
    for (const showcase::Problem& p : problems.list) {
        // Files of the showcase are named from the folder, so a line can be opened as it is.
        std::string line = p.ToString();
        // Problems filed under "bundle" name no file of the showcase, so they get no folder in
        // front.
        if (p.file != "bundle")
            line = folder + "/" + line;
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return problems.HasErrors() ? 1 : 0;
}

int RunBundle(const std::vector<std::string>& args, const publish::Context& context) {
    std::string folder, out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing "--out" without a value falls through to the last branch and is refused, as
        // is a second folder. A repeated "--out" replaces the earlier one.
        if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (folder.empty() && !args[i].empty() && args[i][0] != '-') {
            folder = args[i];
        } else {
            std::fprintf(stderr, "addon-showcase publish bundle: unexpected '%s'\n",
                         args[i].c_str());
            return 2;
        }
    }
    if (folder.empty() || out.empty()) {
        std::fputs("Usage: addon-showcase publish bundle DIR --out ASSETS\n", stderr);
        return 2;
    }
    // Keeps the printed paths tidy: "show//" becomes "show", while "/" alone stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    auto loaded = showcase::Load(folder);
    if (!loaded.showcase)
        return PrintProblems(loaded.problems, folder);
    showcase::Problems problems = showcase::Bundle(*loaded.showcase, context.appAssetsDir, out);
    const int status = PrintProblems(problems, folder);
    // Warnings may have been printed by now; the bundle still counts as made.
    if (status == 0)
        std::printf("Bundled %s into %s\n", folder.c_str(), out.c_str());
    return status;
}

// Constructing this object is what adds the verb to the table, before main looks it up.
const publish::VerbRegistrar kBundle("bundle",
                                     "bundle DIR --out ASSETS   write the asset folder the app "
                                     "runs on",
                                     RunBundle);

}  // namespace

/*
 * Keeps a table of verbs that VerbRegistrar objects fill, and Run looks up the first argument
 * there and passes the remaining ones to the function found.
 */
#include "app/Publish.h"

#include <cstdio>
#include <map>

#include "platform/storage/Paths.h"

namespace publish {

namespace {

struct Entry {
    std::string usage;
    Verb verb = nullptr;
};

// The table is built on first use because registrars in other files run during static
// initialisation, in no fixed order between files. The map also lists the usage sorted by name.
std::map<std::string, Entry>& Verbs() {
    static std::map<std::string, Entry> verbs;
    return verbs;
}

void PrintUsage(std::FILE* to) {
    std::fputs("Usage: addon-showcase publish VERB ...\n\n", to);
    for (const auto& [name, entry] : Verbs())
        std::fprintf(to, "  %s\n", entry.usage.c_str());
}

}  // namespace

VerbRegistrar::VerbRegistrar(const char* name, const char* usage, Verb verb) {
    // A second verb of the same name replaces the first.
    Verbs()[name] = {usage, verb};
}

int Run(const std::vector<std::string>& args, const std::string& executablePath) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // Asking for help succeeds on stdout; giving no verb is a mistake, so it goes to stderr
        // with status 2.
        PrintUsage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    auto it = Verbs().find(args[0]);
    if (it == Verbs().end()) {
        std::fprintf(stderr, "addon-showcase publish: unknown verb '%s'\n\n", args[0].c_str());
        PrintUsage(stderr);
        return 2;
    }
    Context context;
    context.executablePath = executablePath;
    context.appAssetsDir = ADDON_SOURCE_ASSETS;
    return it->second.verb(std::vector<std::string>(args.begin() + 1, args.end()), context);
}

}  // namespace publish

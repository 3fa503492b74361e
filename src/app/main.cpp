#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/Publish.h"
#include "platform/engine/PromptExit.h"

namespace {
// Teardown past the exit budget is cut short 60 ms after it, so the process is gone within about
// 200 ms of being asked to end. Sanitizer builds tear down slowly and check for leaks at the very
// end: they get longer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kTeardownGrace = std::chrono::seconds(5);
#else
constexpr auto kTeardownGrace = std::chrono::milliseconds(60);
#endif
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "publish")
        return publish::Run({args.begin() + 1, args.end()}, argc > 0 ? argv[0] : "addon-showcase");
    CommandLineResult parsed = ParseCommandLine(args);
    if (!parsed.ok) {
        std::fprintf(stderr, "addon-showcase: %s\n\n%s", parsed.error.c_str(), UsageText());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (parsed.options.version)
        return PrintVersion(parsed.options, argc > 0 ? argv[0] : "addon-showcase");
    engine::PromptExit::ArmHardStop(kTeardownGrace);
    int status = RunApp(parsed.options, argc > 0 ? argv[0] : "addon-showcase");
    if (engine::PromptExit::AnyAbandoned()) {
        // A thread is still at work (a stuck name lookup, an import): the usual exit would tear
        // down libraries under it. Everything of ours is saved and the log is flushed.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

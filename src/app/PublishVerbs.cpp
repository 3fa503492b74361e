// The verbs whose commands live in PublishCommands.cpp, registered with the dispatcher.

#include "app/Publish.h"
#include "app/PublishCommands.h"

namespace {

// Fits the command to the signature a verb needs: of the context it hands on the executable's
// path, and the command's return value goes back unchanged.
int Check(const std::vector<std::string>& args, const publish::Context& context) {
    return RunPublishCheck(args, context.executablePath);
}
int Shots(const std::vector<std::string>& args, const publish::Context& context) {
    return RunPublishShots(args, context.executablePath);
}
int Preview(const std::vector<std::string>& args, const publish::Context& context) {
    return RunPublishPreview(args, context.executablePath);
}

// A namespace-scope object, set up during static initialisation. Nothing refers to it by name, so
// if this code went into a static library the linker could leave the whole object file out, and
// the verbs with it.
const publish::VerbRegistrar kCheck("check",
                                    "check DIR [--no-layout]   every problem of the showcase, "
                                    "one line each",
                                    Check);
const publish::VerbRegistrar kShots("shots",
                                    "shots DIR --out OUT [--size WxH]... [--lang L]...   the "
                                    "store pictures",
                                    Shots);
const publish::VerbRegistrar kPreview("preview",
                                      "preview DIR [--lang L] [--size WxH]   the app in a "
                                      "window, reloaded on change",
                                      Preview);

}  // namespace

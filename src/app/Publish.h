#pragma once

// `addon-showcase publish VERB ...`: the publisher's tools. Each verb lives in a file of its own
// and registers itself here, so verbs are added without touching the others.

#include <string>
#include <vector>

namespace publish {

struct Context {
    std::string executablePath;
    std::string appAssetsDir;  // the app's own asset template (scene, generic texts)
};

// `args` are the verb's own arguments. Returns the exit status: 0 done, 1 the showcase has
// errors, 2 bad arguments.
using Verb = int (*)(const std::vector<std::string>& args, const Context& context);

struct VerbRegistrar {
    VerbRegistrar(const char* name, const char* usage, Verb verb);
};

// `args` start after "publish".
int Run(const std::vector<std::string>& args, const std::string& executablePath);

}  // namespace publish

#pragma once

// `publish check DIR`: every problem of a showcase at once. The config through the showcase
// reader; then the texts, the links, the pictures, the add-on through the game's own import,
// the app id and the pack UUIDs against the showcases beside it, the ad keys, and the layout of
// the app the showcase makes at every checked size in both languages.

#include <filesystem>
#include <functional>
#include <string>

#include "app/PublishReport.h"

namespace showcase {
struct Showcase;
}

namespace publish {

struct CheckOptions {
    std::filesystem::path folder;
    bool layout = true;
    // Makes the asset folder the app runs on for this showcase; false with `error` when it
    // can't. `assetsDir` must stay until the check is over.
    std::function<bool(const showcase::Showcase&, std::string& assetsDir, std::string& error)>
        bundle;
};

Report CheckShowcase(const CheckOptions& options);

}  // namespace publish

#pragma once

// `publish check DIR`: every problem of a showcase at once. The config through the showcase
// reader; then the texts, the links, the pictures, the add-on through the game's own import,
// the app id and the pack UUIDs against the showcases beside it, the ad keys, and the layout of
// the app the showcase makes at every checked size in both languages.

#include <filesystem>

#include "app/PublishReport.h"

namespace publish {

struct CheckOptions {
    std::filesystem::path folder;
    // The app's asset template the showcase is bundled with for the layout's checks.
    std::filesystem::path appAssets;
    bool layout = true;
};

Report CheckShowcase(const CheckOptions& options);

}  // namespace publish

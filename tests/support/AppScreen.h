#pragma once

// The frontend settings of tests that run the app's own scene on a headless screen: the source
// tree's assets, a phone's screen unless a test asks for another.

#include "platform/ui/Frontend.h"

namespace testsupport {

inline ui::FrontendOptions AppScreenOptions(int width = 1080, int height = 1920, float dpi = 400) {
    ui::FrontendOptions options;
    options.headless = true;
    options.width = width;
    options.height = height;
    options.dpi = dpi;
    options.assetsDir = ADDON_BUNDLED_ASSETS;
    return options;
}

}  // namespace testsupport

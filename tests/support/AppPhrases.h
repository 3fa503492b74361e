#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/localization/Localization.h"

namespace testsupport {

// Loads the app's own phrases in place of any loaded before; a fatal failure when they don't
// load, so call it under ASSERT_NO_FATAL_FAILURE.
inline void LoadAppPhrases() {
    localization::Localization::Clear();
    std::string error;
    ASSERT_TRUE(localization::Localization::LoadFolder(ADDON_BUNDLED_ASSETS "/localization", error))
        << error;
}

}  // namespace testsupport

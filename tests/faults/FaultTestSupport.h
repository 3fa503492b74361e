#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "install/InstallTestSupport.h"
#include "platform/engine/Log.h"

namespace faulttest {

// The install app is the install tests' own.
using installtest::InstallApp;
using installtest::kInstallButton;
using installtest::kManualButton;
using installtest::kNotSaved;
using installtest::kSaved;

// The lines of a capture that start with `prefix`.
inline std::vector<std::string> LinesStartingWith(const engine::CaptureLogSink& log,
                                                  std::string_view prefix) {
    std::vector<std::string> found;
    for (const auto& line : log.Lines()) {
        if (std::string_view(line.text).starts_with(prefix))
            found.push_back(line.text);
    }
    return found;
}

}  // namespace faulttest

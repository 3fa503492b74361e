#pragma once

#include <string>

#include "app/CommandLine.h"

// Wires the backends, loads the scene and runs the frame loop. Returns the exit status:
// 0 done, 1 a script expectation failed, 2 bad arguments, scene or data.
int RunApp(const CommandLineOptions& options, const std::string& executablePath);

// `--version`: the app's name and version, from the asset folder's app.json or the showcase.
int PrintVersion(const CommandLineOptions& options, const std::string& executablePath);

#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Scene.h"

struct SafeAreaOption {
    int x = 0, y = 0, width = 0, height = 0;
};

inline constexpr double kMinFixedStep = 0.001;
inline constexpr double kMaxFixedStep = 1;

// Everything the command line can set. Defaults are a portrait phone window.
struct CommandLineOptions {
    bool help = false;
    bool version = false;
    std::string showcaseDir;
    bool headless = false;
    int width = 540;
    int height = 960;
    int dpi = 240;
    std::optional<SafeAreaOption> safeArea;
    std::string dataDir;
    std::string assetsDir;
    std::string minecraftDir;
    bool noMinecraft = false;
    // "desktop" (stand-ins in C++) or "jni" (the app's Java side in a Java VM).
    std::string bridge = "desktop";
    std::vector<std::pair<std::string, std::string>> ads;
    std::string language;
    std::vector<engine::FieldOverride> overrides;
    std::optional<double> fixedStep;  // within [kMinFixedStep, kMaxFixedStep]
    std::string script;
    std::string logFile;
    std::string screenshot;
    unsigned long long frames = 0;  // 0: until the app quits
};

struct CommandLineResult {
    bool ok = true;
    std::string error;
    CommandLineOptions options;
};

CommandLineResult ParseCommandLine(const std::vector<std::string>& args);
// Splits "[OBJECT:]COMPONENT.FIELD=VALUE"; false when a part is missing.
bool ParseFieldOverride(const std::string& text, engine::FieldOverride& out);
const char* UsageText();

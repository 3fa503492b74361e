#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

namespace engine {
class Engine;
class PlayerPrefs;
}  // namespace engine

namespace ui {

class UiRuntime;

struct FrontendOptions {
    // No window: draws into memory, and only when a screenshot is asked for; sound goes to the
    // silent driver.
    bool headless = false;
    int width = 1080;
    int height = 1920;
    float dpi = 160;
    // In pixels, origin at the screen's lower-left corner; cut to the screen. None: all of it.
    std::optional<Rect> safeArea;
    std::string assetsDir = "assets";
    // The labels' default font; empty takes DejaVu Sans from fonts-dejavu-core.
    std::string defaultFont;
    // The language a run starts in when given (--lang), before the remembered one and the locale.
    std::optional<std::string> language;
    // Where the chosen language is remembered; null remembers nothing.
    engine::PlayerPrefs* prefs = nullptr;
    // A window waits for the display's refresh when presenting.
    bool vsync = true;
    std::string title = "addon-showcase";
    // A PNG for the window's icon; empty keeps the system's. One that can't be read is skipped
    // with a warning: an icon is no reason to refuse the start.
    std::string iconPath;
};

// The desktop's window (or headless surface), pointer input, fonts, images, sound and the
// localization tables, wired into an engine's frames: input is polled in the input phase
// (presses and releases go through the UI hit test), the layout pass runs every frame, and a
// window presents the frames that changed. A real-time loop runs at the display's rate (60 Hz
// headless). Closing the window asks the app to quit. Destroy the front end before the engine.
class Frontend {
public:
    // Null with `error` set when the window, the default font or the localization tables can't be
    // had; the error names the file (and row) at fault.
    static std::unique_ptr<Frontend> Create(engine::Engine& engine, const FrontendOptions& options,
                                            std::string& error);
    virtual ~Frontend() = default;

    // Lays out and draws the current frame and writes it as a PNG file.
    virtual bool Screenshot(const std::string& path, std::string& error) = 0;
    // The first font, image or sound that failed to load since the front end started (a scene
    // naming a missing file); the app treats it as a bad start-up.
    virtual std::optional<std::string> AssetError() const = 0;
    virtual bool IsHeadless() const = 0;
    virtual UiRuntime& Ui() = 0;
};

}  // namespace ui

// A script's resize of a real window is seen in the same frame: the screen's fit, the picture and
// the script's next tap all follow at once, before SDL's size-changed event comes in a later frame.
// SDL's offscreen video driver stands in for a display, drawing in software.

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>

#include "backends/png/Png.h"
#include "platform/engine/Engine.h"
#include "platform/script/Script.h"
#include "platform/storage/TempDir.h"
#include "platform/ui/Button.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Screen.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct WindowResizeFrame : ::testing::Test {
#if defined(__SANITIZE_ADDRESS__)
    // SDL's video side keeps its D-Bus connection after it quits; not ours to free.
    __lsan::ScopedDisabler sdlKeepsItsDBus;
#endif
    WindowResizeFrame() : engine(std::make_unique<engine::FixedStepClock>(1.0 / 60)) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    }
    ~WindowResizeFrame() override {
        frontend.reset();
        engine.GetScene().Clear();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    }
    engine::ScriptStep Run(const std::string& command, const std::string& rest) {
        return (*engine::ScriptCommands::Find(command))(engine::ScriptLine{1, command, rest});
    }
    // A screenshot taken now: the phone's screen, without the bars.
    png::Picture Shot() {
        const std::string path = (dir / "shot.png").string();
        std::string error;
        EXPECT_EQ(Run("screenshot", path).kind, engine::ScriptStep::Kind::Continue);
        png::Picture picture;
        EXPECT_TRUE(png::Decode(path, {}, picture, error)) << error;
        return picture;
    }
    static int RedAt(const png::Picture& picture, int x, int y) {
        return picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
    }

    storage_test::TempDir dir;
    engine::Engine engine;
    std::unique_ptr<ui::Frontend> frontend;
};

TEST_F(WindowResizeFrame, TheScreenFitsTheNewWindowInTheFrameOfTheResize) {
    ui::FrontendOptions options;
    options.width = 90;
    options.height = 160;
    options.assetsDir = ADDON_SOURCE_DIR "/tests/data/ui-scene";
    std::string error;
    frontend = ui::Frontend::Create(engine, options, error);
    ASSERT_NE(frontend, nullptr) << error;
    ASSERT_FALSE(frontend->IsHeadless());
    // A white phone screen, and a button over its left tenth.
    auto loaded = engine.GetScene().LoadFromText(
        R"({"objects": [
        {"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [90, 160]}],
         "children": [
           {"name": "Screen", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            "components": [{"type": "Image", "color": [1, 1, 1, 1]}]},
           {"name": "Edge", "rect": {"anchorMin": [0, 0], "anchorMax": [0.1, 1], "sizeDelta": [0, 0]},
            "components": [{"type": "Image", "color": [1, 1, 1, 1]}, {"type": "Button"}]}]}]})");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    int taps = 0;
    engine.GetScene().Find("UI/Edge")->GetComponent<ui::Button>()->AddListener([&] { ++taps; });
    engine.RunFrame();

    const struct {
        int w, h;
        int screenW, screenH;  // the letterboxed screen
    } cases[] = {{800, 600, 338, 600}, {180, 640, 180, 320}, {90, 160, 90, 160}};
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        SCOPED_TRACE(size);
        ASSERT_EQ(Run("resize", size).kind, engine::ScriptStep::Kind::Continue);
        // No frame has run since the resize.
        EXPECT_EQ(ui::Screen::Width(), c.screenW);
        EXPECT_EQ(ui::Screen::Height(), c.screenH);
        const png::Picture shot = Shot();
        ASSERT_EQ(shot.width, c.screenW);
        ASSERT_EQ(shot.height, c.screenH);
        for (auto [x, y] : {std::pair{1, 1}, std::pair{c.screenW - 2, c.screenH - 2}})
            EXPECT_EQ(RedAt(shot, x, y), 255) << "the screen's corner at " << x << "," << y;
        // The script's next tap, also before any frame: it lands on the button at its new place.
        const int before = taps;
        ASSERT_EQ(Run("tap", "UI/Edge").kind, engine::ScriptStep::Kind::Continue);
        EXPECT_EQ(taps, before + 1);
        engine.RunFrame();
        EXPECT_EQ(ui::Screen::Width(), c.screenW) << "the size-changed event agrees";
    }
}

}  // namespace

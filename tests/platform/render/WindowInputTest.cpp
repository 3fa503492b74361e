// The window's input path: SDL mouse events become presses and releases through the hit test,
// and closing the window asks the app to quit. SDL's offscreen video driver stands in for a
// display, so this runs anywhere; drawing in software keeps the GL driver (and the memory it never
// gives back) out of sanitizer runs.

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Input.h"
#include "platform/ui/Screen.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct Window : ::testing::Test {
#if defined(__SANITIZE_ADDRESS__)
    // SDL 2.26's video side keeps its D-Bus connection (for input methods) after it quits; what it
    // allocates for that while the test runs is not ours to free.
    __lsan::ScopedDisabler sdlKeepsItsDBus;
#endif
    Window() : engine(std::make_unique<engine::FixedStepClock>(1.0 / 60)) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    }
    ~Window() override {
        frontend.reset();
        engine.GetScene().Clear();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    }
    void Open(int width, int height) {
        ui::FrontendOptions options;
        options.width = width;
        options.height = height;
        options.assetsDir = ADDON_SOURCE_DIR "/tests/data/ui-scene";
        std::string error;
        frontend = ui::Frontend::Create(engine, options, error);
        ASSERT_NE(frontend, nullptr) << error;
    }
    void Push(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }

    engine::Engine engine;
    std::unique_ptr<ui::Frontend> frontend;
};

TEST_F(Window, MouseEventsClickThroughTheHitTestAndClosingQuits) {
    ASSERT_NO_FATAL_FAILURE(Open(200, 100));
    ASSERT_FALSE(frontend->IsHeadless());
    // A button over the top half of the window only.
    auto loaded = engine.GetScene().LoadFromText(
        R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}],
        "children": [{"name": "B", "rect": {"anchorMin": [0, 0.5], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                      "components": [{"type": "Image"}, {"type": "Button"}]}]}]})");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    int clicks = 0;
    engine.GetScene().Find("UI/B")->GetComponent<ui::Button>()->AddListener([&] { ++clicks; });
    engine.RunFrame();

    Push(SDL_MOUSEBUTTONDOWN, 50, 80);  // window rows run down: the bottom half
    Push(SDL_MOUSEBUTTONUP, 50, 80);
    engine.RunFrame();
    EXPECT_EQ(clicks, 0);
    Push(SDL_MOUSEBUTTONDOWN, 50, 20);
    Push(SDL_MOUSEMOTION, 60, 25);
    Push(SDL_MOUSEBUTTONUP, 60, 25);
    engine.RunFrame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui::Input::MousePosition(), (ui::Vec2{60.5f, 74.5f}));

    engine::Application::ResetQuit();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    engine.RunFrame();
    EXPECT_TRUE(engine::Application::IsQuitRequested());
    engine::Application::ResetQuit();
}

// A phone's portrait screen in a window of another shape keeps its shape, centred between bars,
// and the mouse maps onto it: the window's left bar takes no clicks, the screen's left edge does.
TEST_F(Window, AResizedWindowLetterboxesTheScreenAndMapsTheMouseOntoIt) {
    ASSERT_NO_FATAL_FAILURE(Open(90, 160));
    // A button along the screen's left edge, and one filling it, beneath.
    auto loaded = engine.GetScene().LoadFromText(
        R"({"objects": [{"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [90, 160]}],
        "children": [{"name": "Back", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                      "components": [{"type": "Image"}, {"type": "Button"}]},
                     {"name": "Edge", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "sizeDelta": [10, 0]},
                      "components": [{"type": "Image"}, {"type": "Button"}]}]}]})");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    int edge = 0, back = 0;
    engine.GetScene().Find("UI/Edge")->GetComponent<ui::Button>()->AddListener([&] { ++edge; });
    engine.GetScene().Find("UI/Back")->GetComponent<ui::Button>()->AddListener([&] { ++back; });
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 64 && !window; ++id)
        window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);

    struct Case {
        int w, h;
        int screenW, screenH;  // the letterboxed screen
    } cases[] = {
        {800, 600, 338, 600}, {600, 300, 169, 300}, {180, 640, 180, 320}, {90, 160, 90, 160}};
    for (const Case& c : cases) {
        SDL_SetWindowSize(window, c.w, c.h);
        engine.RunFrame();
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_EQ(ui::Screen::Width(), c.screenW);
        ASSERT_EQ(ui::Screen::Height(), c.screenH);
        const int left = (c.w - c.screenW) / 2, top = (c.h - c.screenH) / 2;
        edge = back = 0;
        auto click = [&](int x, int y) {
            Push(SDL_MOUSEBUTTONDOWN, x, y);
            Push(SDL_MOUSEBUTTONUP, x, y);
            engine.RunFrame();
        };
        if (left > 0) {
            click(left - 1, c.h / 2);  // the bar
            EXPECT_EQ(edge + back, 0);
        }
        click(left + 1, top + 1);  // the screen's top-left corner
        EXPECT_EQ(edge, 1);
        click(left + c.screenW - 2, top + c.screenH - 2);  // its bottom-right corner
        EXPECT_EQ(back, 1);
        // The pointer is in screen pixels, from the screen's lower-left corner.
        EXPECT_EQ(ui::Input::MousePosition(), (ui::Vec2{c.screenW - 1.5f, 1.5f}));
    }
}

// The bars beside a letterboxed screen are drawn in the app's background, the camera's colour,
// as is the screen where nothing covers it.
TEST_F(Window, LetterboxBarsTakeTheAppsBackgroundColour) {
    ASSERT_NO_FATAL_FAILURE(Open(90, 160));
    auto loaded = engine.GetScene().LoadFromText(
        R"({"objects": [{"name": "Camera", "components": [{"type": "Camera", "backgroundColor": [0.2, 0.4, 0.6, 1]}]},
        {"name": "UI", "components": [{"type": "Canvas"}]}]})");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 64 && !window; ++id)
        window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    ASSERT_NE(renderer, nullptr);
    for (auto [w, h] : {std::pair{400, 160}, std::pair{90, 400}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SDL_SetWindowSize(window, w, h);
        engine.RunFrame();
        SDL_RenderSetViewport(renderer, nullptr);
        // A bar's pixel (left, or top) and the screen's centre.
        for (SDL_Point p : {SDL_Point{2, 2}, SDL_Point{w / 2, h / 2}}) {
            Uint32 pixel = 0;
            const SDL_Rect one{p.x, p.y, 1, 1};
            ASSERT_EQ(SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4), 0)
                << SDL_GetError();
            const auto* rgba = reinterpret_cast<const Uint8*>(&pixel);
            EXPECT_NEAR(rgba[0], 51, 1) << p.x << "," << p.y;
            EXPECT_NEAR(rgba[1], 102, 1) << p.x << "," << p.y;
            EXPECT_NEAR(rgba[2], 153, 1) << p.x << "," << p.y;
        }
    }
}

}  // namespace

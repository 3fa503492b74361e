#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/render/Renderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiFrame.h"

namespace engine {
class Engine;
}

namespace ui {

class Graphic;

// The UI's share of every frame, hooked into an engine: the layout pass (rectangles, then the mesh
// passes of graphics that are dirty or resized, then content fitters) and, when asked for, drawing.
// An idle frame walks the rectangles and lays out no text. One runtime is current at a time; the
// script's pointer and screenshot commands use it.
class UiRuntime {
public:
    // `renderer` may be null (nothing is drawn; screenshots fail). Destroy the runtime before the
    // engine.
    UiRuntime(engine::Engine& engine, render::Renderer* renderer);
    ~UiRuntime();
    UiRuntime(const UiRuntime&) = delete;
    UiRuntime& operator=(const UiRuntime&) = delete;

    static UiRuntime* Current();

    // A window draws and presents every frame; headless runs draw only for screenshots.
    void SetDrawEveryFrame(bool value) { m_drawEveryFrame = value; }

    void RunLayout();
    // Draws the current frame, not presenting it.
    void Draw();
    // Lays out, draws and writes the frame as a PNG file.
    bool Screenshot(const std::string& path, std::string& error);

    // Resizes the window, or the headless screen, to `width` x `height` pixels; the layout and
    // the hit test follow at once. The front end says how; without one the run can't resize.
    using ResizeHandler = std::function<bool(int width, int height, std::string& error)>;
    void SetResizeHandler(ResizeHandler handler) { m_resize = std::move(handler); }
    bool Resize(int width, int height, std::string& error);

    EventSystem& Events() { return m_events; }
    const UiFrame& Frame() const { return m_frame; }
    render::Renderer* Renderer() const { return m_renderer; }

private:
    engine::Engine& m_engine;
    render::Renderer* m_renderer;
    EventSystem m_events;
    UiFrame m_frame;
    std::vector<engine::Handle<Graphic>> m_resized;
    std::vector<int> m_hooks;
    bool m_drawEveryFrame = false;
    ResizeHandler m_resize;
};

}  // namespace ui

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// One call to the renderer, with what identifies its content: a frame whose calls equal the
// last presented frame's shows the same pixels.
struct DrawCommand {
    const render::Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;
    const render::Texture* texture = nullptr;
    std::uint64_t textureId = 0;
    render::DrawTransform transform;
    float alpha = 1;
    std::optional<Rect> clip;
    friend bool operator==(const DrawCommand&, const DrawCommand&) = default;
};

// Everything a frame sends to the renderer, in order.
struct DrawList {
    int width = 0;
    int height = 0;
    Color clear;
    std::vector<DrawCommand> commands;
    friend bool operator==(const DrawList&, const DrawList&) = default;
};

// The UI's share of every frame, hooked into an engine: the layout pass (rectangles, then the mesh
// passes of graphics that are dirty or resized, then content fitters) and, when asked for, drawing.
// A frame in which nothing was edited that lays out or draws (engine::Changes counts the scene's
// and the UI's setters) skips both: an idle frame costs next to nothing. A window presents a
// frame only when its draw list differs from the last one presented (or a present is asked for:
// the window was exposed or resized), so a setter that changes what is drawn (a tween, a text, an
// alpha, a new picture) shows without telling anyone, and one that changes nothing visible
// costs a layout pass, no drawing. One runtime is current at a time; the script's pointer and
// screenshot commands use it.
class UiRuntime {
public:
    // `renderer` may be null (nothing is drawn; screenshots fail). Destroy the runtime before the
    // engine.
    UiRuntime(engine::Engine& engine, render::Renderer* renderer);
    ~UiRuntime();
    UiRuntime(const UiRuntime&) = delete;
    UiRuntime& operator=(const UiRuntime&) = delete;

    static UiRuntime* Current();

    // A window presents the frames that changed; headless runs draw only for screenshots.
    void SetPresentChanges(bool value) { m_presentChanges = value; }
    // The next frame is presented even if nothing in it changed.
    void RequestPresent() { m_presentRequested = true; }
    // Frames presented so far.
    std::uint64_t PresentCount() const { return m_presents; }
    // Frames whose layout pass ran; one in which nothing changed (see engine::Changes) has none.
    std::uint64_t LayoutCount() const { return m_layouts; }

    void RunLayout();
    // Draws the current frame, not presenting it.
    void Draw();
    // What Draw would send to the renderer.
    void BuildDrawList(DrawList& list) const;
    // Lays out, draws and writes the frame as a PNG file.
    bool Screenshot(const std::string& path, std::string& error);
    // Lays out and draws the frame, and reads it back as 8-bit RGB rows, top row first.
    bool Capture(std::vector<std::uint8_t>& rgb, int& width, int& height, std::string& error);

    // Resizes the window, or the headless screen, to `width` x `height` pixels; the layout and
    // the hit test follow at once. The front end says how; without one the run can't resize.
    using ResizeHandler = std::function<bool(int width, int height, std::string& error)>;
    void SetResizeHandler(ResizeHandler handler) { m_resize = std::move(handler); }
    bool Resize(int width, int height, std::string& error);

    EventSystem& Events() { return m_events; }
    const UiFrame& Frame() const { return m_frame; }
    render::Renderer* Renderer() const { return m_renderer; }

private:
    void Replay(const DrawList& list);
    void CheckUnchanged();
    void CheckUnchangedDrawList();

    engine::Engine& m_engine;
    render::Renderer* m_renderer;
    EventSystem m_events;
    UiFrame m_frame;
    UiFrame m_check;  // debug builds: the frame as a skipped layout pass would have made it
    std::vector<engine::Handle<Graphic>> m_resized;
    std::vector<int> m_hooks;
    DrawList m_next;
    DrawList m_presented;
    std::uint64_t m_presents = 0;
    std::uint64_t m_layouts = 0;
    // The change count each of the last layout pass and the last draw list saw.
    std::uint64_t m_laidOutAt = 0;
    std::uint64_t m_listBuiltAt = 0;
    bool m_laidOut = false;
    bool m_listBuilt = false;
    bool m_presentChanges = false;
    bool m_presentRequested = true;
    ResizeHandler m_resize;
};

}  // namespace ui

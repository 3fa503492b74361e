#include "platform/ui/UiRuntime.h"

#include <cassert>

#include "platform/engine/Changes.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Camera.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutControllers.h"
#include "platform/ui/Resources.h"

namespace ui {

namespace {
UiRuntime* s_current = nullptr;
}

UiRuntime::UiRuntime(engine::Engine& engine, render::Renderer* renderer)
    : m_engine(engine), m_renderer(renderer), m_events(engine.GetScene()) {
    assert(!s_current && "UiRuntime: only one runtime can be current at a time");
    s_current = this;
    Resources::SetRenderer(renderer);
    m_hooks.push_back(engine.AddFrameHook(engine::FramePhase::Layout, [this] {
        const std::uint64_t changes = engine::Changes::Count();
        if (!m_laidOut || changes != m_laidOutAt) {
            RunLayout();
            ++m_layouts;
            // What the pass changed itself (rectangles its controllers moved, meshes it built)
            // is looked at once more next frame, so a pass that didn't settle carries on.
            m_laidOut = true;
            m_laidOutAt = changes;
        } else {
            CheckUnchanged();
        }
        m_events.UpdateHover(m_frame);
    }));
    m_hooks.push_back(engine.AddFrameHook(engine::FramePhase::Render, [this] {
        if (!m_presentChanges || !m_renderer)
            return;
        const std::uint64_t changes = engine::Changes::Count();
        if (!m_presentRequested && m_listBuilt && changes == m_listBuiltAt) {
            CheckUnchangedDrawList();
            return;
        }
        // The list is made from the frame as last laid out: an edit made after that pass in the
        // same frame (an ad's callback runs in a later layout hook) shows only once it is laid
        // out, so the next frame builds the list again.
        m_listBuilt = true;
        m_listBuiltAt = m_laidOutAt;
        BuildDrawList(m_next);
        if (!m_presentRequested && m_next == m_presented)
            return;
        Replay(m_next);
        m_renderer->Present();
        std::swap(m_next, m_presented);
        m_presentRequested = false;
        ++m_presents;
    }));
}

UiRuntime::~UiRuntime() {
    // The hooks capture this, so they must be gone before the object is.
    for (int token : m_hooks)
        m_engine.RemoveFrameHook(token);
    if (Resources::GetRenderer() == m_renderer)
        Resources::SetRenderer(nullptr);
    s_current = nullptr;
}

UiRuntime* UiRuntime::Current() {
    return s_current;
}

void UiRuntime::RunLayout() {
    // A fitter's new size can change what its label's mesh pass sees, and a controller may place
    // itself from a label's layout; two rounds settle it.
    for (int round = 0; round < 3; ++round) {
        // Controllers run before Build so that the rectangles they set are already in m_frame and
        // in the resize check.
        LayoutController::ApplyAll();
        m_resized.clear();
        UiFrameBuilder::Build(m_engine.GetScene(), m_frame, &m_resized);
        // Meshes are only marked here; RebuildDirty then rebuilds them together. A handle that no
        // longer resolves is skipped.
        for (auto& handle : m_resized) {
            if (Graphic* g = handle.Get())
                g->SetVerticesDirty();
        }
        Graphic::RebuildDirty();
        if (!ContentSizeFitter::ApplyAll())
            break;
        Graphic::RebuildDirty();
    }
}

// A setter that forgets to count its change leaves a frame stale that should have been laid out
// or drawn again. Debug builds look, on every frame skipped as unchanged, whether it really is.
void UiRuntime::CheckUnchanged() {
#ifndef NDEBUG
    std::vector<engine::Handle<Graphic>> resized;
    UiFrameBuilder::Build(m_engine.GetScene(), m_check, &resized);
    // Both conditions matter: the frames can be equal while a stale mesh still puts a graphic in
    // resized.
    assert(m_check == m_frame && resized.empty() &&
           "UiRuntime: a frame skipped as unchanged lays out differently (a change not counted)");
#endif
}

void UiRuntime::CheckUnchangedDrawList() {
#ifndef NDEBUG
    DrawList list;
    BuildDrawList(list);
    // Holds because the last list built was either presented, and so swapped into m_presented, or
    // found equal to it.
    assert(list == m_presented &&
           "UiRuntime: a frame skipped as unchanged draws differently (a change not counted)");
#endif
}

void UiRuntime::BuildDrawList(DrawList& list) const {
    list.commands.clear();
    if (!m_renderer)
        return;
    list.width = m_renderer->OutputWidth();
    list.height = m_renderer->OutputHeight();
    Camera* camera = Camera::Main();
    list.clear = camera ? camera->BackgroundColor() : Color{0, 0, 0, 1};
    for (const CanvasLayer& layer : m_frame) {
        for (const DrawItem& item : layer.items) {
            Graphic* g = item.graphic;
            float alpha = item.groupAlpha * g->GetAlpha();
            const render::Mesh& mesh = g->GetMesh();
            // Invisible or empty graphics get no command, so changes to them leave the list equal
            // and cause no present.
            if (alpha <= 0 || mesh.VertexCount() == 0)
                continue;
            DrawCommand& command = list.commands.emplace_back();
            command.mesh = &mesh;
            // The version tells apart two contents of one mesh at the same address; textureId does
            // the same for textures, with 0 for none.
            command.meshVersion = mesh.Version();
            command.texture = g->MainTexture();
            command.textureId = command.texture ? command.texture->Id() : 0;
            // Converts canvas units to pixels: a pivot of (100, 50) at scale 2 is drawn at (200,
            // 100).
            command.transform = {item.pivot * item.scale, item.scale};
            command.alpha = alpha;
            if (item.clipped) {
                command.clip = Rect{item.clip.x * item.scale, item.clip.y * item.scale,
                                    item.clip.width * item.scale, item.clip.height * item.scale};
            }
        }
    }
}

bool UiRuntime::Resize(int width, int height, std::string& error) {
    if (!m_resize) {
        error = "this run can't be resized";
        return false;
    }
    return m_resize(width, height, error);
}

// Needs a renderer, which both callers check first. The list only borrows its meshes and textures,
// so they must still exist here.
void UiRuntime::Replay(const DrawList& list) {
    m_renderer->BeginFrame(list.clear);
    for (const DrawCommand& c : list.commands)
        m_renderer->DrawMesh(*c.mesh, c.texture, c.transform, c.alpha, c.clip);
}

// Uses m_next as scratch and leaves m_presented alone, so the render hook still compares with what
// was last presented.
void UiRuntime::Draw() {
    if (!m_renderer)
        return;
    BuildDrawList(m_next);
    Replay(m_next);
}

bool UiRuntime::Screenshot(const std::string& path, std::string& error) {
    if (!m_renderer) {
        error = "screenshot: nothing draws in this run";
        return false;
    }
    // Lays out regardless of the change count, so edits made since the last frame are in the
    // picture.
    RunLayout();
    Draw();
    return m_renderer->SaveScreenshot(path, error);
}

bool UiRuntime::Capture(std::vector<std::uint8_t>& rgb, int& width, int& height,
                        std::string& error) {
    if (!m_renderer) {
        error = "capture: nothing draws in this run";
        return false;
    }
    RunLayout();
    Draw();
    return m_renderer->ReadPixels(rgb, width, height, error);
}

}  // namespace ui

#include "platform/ui/Graphic.h"

#include <vector>

#include "platform/engine/Changes.h"
#include "platform/engine/GameObject.h"

namespace ui {

namespace {
std::vector<engine::Handle<Graphic>>& Queue() {
    static std::vector<engine::Handle<Graphic>> queue;
    return queue;
}
std::uint64_t s_meshPasses = 0;
}  // namespace

std::uint64_t Graphic::MeshPassCount() {
    return s_meshPasses;
}

void Graphic::SetColor(Color value) {
    bool rgbChanged = value.r != color.r || value.g != color.g || value.b != color.b;
    if (value.a != color.a)
        engine::Changes::Note();
    color = value;
    if (rgbChanged)
        SetVerticesDirty();
}

void Graphic::SetAlpha(float alpha) {
    if (alpha == color.a)
        return;
    color.a = alpha;
    engine::Changes::Note();
}

void Graphic::SetRaycastTarget(bool value) {
    if (value == raycastTarget)
        return;
    raycastTarget = value;
    // What the pointer hovers is found in the last laid-out frame.
    engine::Changes::Note();
}

void Graphic::SetTint(Color tint) {
    if (tint == m_tint)
        return;
    m_tint = tint;
    SetVerticesDirty();
}

void Graphic::SetVerticesDirty() {
    engine::Changes::Note();
    m_dirty = true;
    if (!m_queued) {
        m_queued = true;
        Queue().emplace_back(this);
    }
}

void Graphic::Rebuild() {
    PlacedRect placed = Layout::Place(GetGameObject());
    m_localRect = placed.valid ? placed.LocalRect() : Rect{};
    m_builtScale = placed.valid ? placed.scale : 1;
    m_dirty = false;
    engine::Changes::Note();
    m_mesh.Clear();
    ++s_meshPasses;
    OnPopulateMesh(m_mesh);
}

void Graphic::RebuildDirty() {
    // A mesh pass may mark others (a label creating its inline images); they are built in the
    // same call. The bound only guards against graphics that keep dirtying each other.
    for (int round = 0; round < 8 && !Queue().empty(); ++round) {
        auto due = std::move(Queue());
        Queue().clear();
        for (auto& handle : due) {
            Graphic* g = handle.Get();
            if (!g)
                continue;
            g->m_queued = false;
            // An inactive graphic stays dirty; its enable step queues it again.
            if (g->m_dirty && g->IsActiveAndEnabled())
                g->Rebuild();
        }
    }
}

void Graphic::OnPopulateMesh(render::Mesh& mesh) {
    const Rect& r = m_localRect;
    Color32 c = VertexColor();
    mesh.AddQuad({{r.x, r.YMax(), 0}, c, {0, 0}}, {{r.XMax(), r.YMax(), 0}, c, {1, 0}},
                 {{r.XMax(), r.y, 0}, c, {1, 1}}, {{r.x, r.y, 0}, c, {0, 1}});
}

}  // namespace ui

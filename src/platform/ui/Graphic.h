#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layout.h"

namespace ui {

// Something drawn in a canvas: it builds a mesh of its rectangle in a mesh pass, which runs only
// when the graphic is marked dirty (its content, colour or rectangle size changed) and it is
// active. The colour's alpha is applied when drawing, so fading never rebuilds a mesh.
class Graphic : public engine::Component {
public:
    Color GetColor() const { return color; }
    void SetColor(Color value);
    float GetAlpha() const { return color.a; }
    void SetAlpha(float alpha) { color.a = alpha; }
    // A colour the graphic is multiplied with on top of its own, as a button's state tints it;
    // channels above 1 brighten (up to full). White leaves the graphic as it is.
    Color GetTint() const { return m_tint; }
    void SetTint(Color tint);

    // Whether the pointer can hit it. Alpha doesn't matter: an invisible graphic still takes hits.
    bool IsRaycastTarget() const { return raycastTarget; }
    void SetRaycastTarget(bool value) { raycastTarget = value; }

    // Asks for the mesh pass before the next draw. Derived graphics extend it to refresh what the
    // mesh pass reads; they must call this one.
    virtual void SetVerticesDirty();
    bool IsVerticesDirty() const { return m_dirty; }

    // Runs the mesh pass now, with the rectangle as laid out at this moment.
    void Rebuild();
    // Runs every pending mesh pass of active graphics; the layout pass calls it once a frame.
    static void RebuildDirty();
    // Mesh passes run in this process so far, for checking that idle frames lay nothing out.
    static std::uint64_t MeshPassCount();

    const render::Mesh& GetMesh() const { return m_mesh; }
    // Whether something the mesh depends on changed behind the graphic's back (a font atlas).
    virtual bool IsMeshStale() const { return false; }
    virtual const render::Texture* MainTexture() const { return nullptr; }
    // The rectangle of the last mesh pass, relative to the pivot, in canvas units.
    const Rect& LocalRect() const { return m_localRect; }
    // Screen pixels per canvas unit at the last mesh pass.
    float BuiltScale() const { return m_builtScale; }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("color", color);
        v.Field("raycastTarget", raycastTarget);
    }

protected:
    // Fills `mesh` (cleared) for the rectangle LocalRect(). This one draws the rectangle in the
    // graphic's colour.
    virtual void OnPopulateMesh(render::Mesh& mesh);
    void OnEnable() override { SetVerticesDirty(); }

    // The colour as the mesh carries it, tinted: the graphic's own alpha is left to drawing.
    Color32 VertexColor() const {
        return Color32::From(
            {color.r * m_tint.r, color.g * m_tint.g, color.b * m_tint.b, m_tint.a});
    }

private:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    Color m_tint{1, 1, 1, 1};
    render::Mesh m_mesh;
    Rect m_localRect;
    float m_builtScale = 0;
    bool m_dirty = true;
    bool m_queued = false;
};

}  // namespace ui

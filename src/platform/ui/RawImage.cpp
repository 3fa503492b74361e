/*
 * Draws a texture as one quad over the whole rectangle, with m_uvRect passed on unclamped as its
 * texture coordinates. Setters mark the mesh dirty for the next pass.
 */
#include "platform/ui/RawImage.h"

#include "platform/ui/Resources.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(RawImage);

void RawImage::OnCreate() {
    // A texture set before creation wins over the path.
    if (!texture.empty() && !m_texture)
        m_texture = Resources::Texture(texture);
}

void RawImage::SetTexture(std::shared_ptr<render::Texture> value) {
    m_texture = std::move(value);
    SetVerticesDirty();
}

void RawImage::SetTexturePath(const std::string& path) {
    texture = path;
    SetTexture(path.empty() ? nullptr : Resources::Texture(path));
}

void RawImage::SetUVRect(const Rect& uv) {
    m_uvRect = uv;
    SetVerticesDirty();
}

void RawImage::OnPopulateMesh(render::Mesh& mesh) {
    const Rect& r = LocalRect();
    const Rect& uv = m_uvRect;
    Color32 c = VertexColor();
    // The top corners take uv.y, as v runs downwards.
    mesh.AddQuad(
        {{r.x, r.YMax(), 0}, c, {uv.x, uv.y}}, {{r.XMax(), r.YMax(), 0}, c, {uv.XMax(), uv.y}},
        {{r.XMax(), r.y, 0}, c, {uv.XMax(), uv.YMax()}}, {{r.x, r.y, 0}, c, {uv.x, uv.YMax()}});
}

}  // namespace ui

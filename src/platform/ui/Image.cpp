/*
 * Draws a sprite, or a plain rectangle when it has no texture, as a single quad. The mesh pass
 * turns the sprite's pixel rectangle into texture coordinates, shrinks the quad to the sprite's
 * proportions if asked, and then cuts both quad and coordinates to the fill amount. The setters
 * store their value and mark the vertices dirty, so a change shows after the next mesh pass.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/ui/Resources.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(Image);

Sprite Sprite::FromTexture(std::shared_ptr<render::Texture> texture) {
    Sprite s;
    if (!texture)
        return s;
    s.rect = {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    s.name = texture->Name();
    // Moved last: the size and name above are read through this pointer, which is null after the
    // move.
    s.texture = std::move(texture);
    return s;
}

Sprite Sprite::Load(const std::string& path) {
    return FromTexture(Resources::Texture(path));
}

void Image::OnCreate() {
    // A sprite set before creation wins over the path.
    if (!sprite.empty() && !m_sprite.IsValid())
        m_sprite = Sprite::Load(sprite);
}

void Image::SetSprite(Sprite value) {
    m_sprite = std::move(value);
    SetVerticesDirty();
}

void Image::SetSpritePath(const std::string& path) {
    sprite = path;
    SetSprite(path.empty() ? Sprite{} : Sprite::Load(path));
}

void Image::SetType(ImageType value) {
    type = value;
    SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod value) {
    fillMethod = value;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
    // std::clamp hands NaN back unchanged, and NaN equals nothing, so it would pass the check
    // below and be stored. It counts as empty instead.
    float clamped = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    if (clamped == fillAmount)
        return;
    fillAmount = clamped;
    // A simple image ignores the amount. The stored value takes effect once SetType makes it
    // filled, which marks the mesh dirty itself.
    if (type == ImageType::Filled)
        SetVerticesDirty();
}

void Image::SetPreserveAspect(bool value) {
    preserveAspect = value;
    SetVerticesDirty();
}

void Image::SetNativeSize() {
    if (!m_sprite.IsValid())
        return;
    GetGameObject().Rect().sizeDelta = {m_sprite.rect.width, m_sprite.rect.height};
    SetVerticesDirty();
}

void Image::OnPopulateMesh(render::Mesh& mesh) {
    Rect r = LocalRect();
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (const render::Texture* t = m_sprite.texture.get(); t && t->Width() > 0 && t->Height() > 0) {
        u0 = m_sprite.rect.x / static_cast<float>(t->Width());
        u1 = m_sprite.rect.XMax() / static_cast<float>(t->Width());
        v0 = m_sprite.rect.y / static_cast<float>(t->Height());
        v1 = m_sprite.rect.YMax() / static_cast<float>(t->Height());
        if (preserveAspect && m_sprite.rect.width > 0 && m_sprite.rect.height > 0 && r.width > 0 &&
            r.height > 0) {
            float spriteAspect = m_sprite.rect.width / m_sprite.rect.height;
            // The spare room is split by the pivot, so the pivot point stays put. A 50x50 sprite
            // in a 200x100 rectangle gets width 100, and with pivot 0.5 moves right by 50.
            if (r.width / r.height > spriteAspect) {
                float w = r.height * spriteAspect;
                r.x += (r.width - w) * std::as_const(GetGameObject()).Rect().pivot.x;
                r.width = w;
            } else {
                float h = r.width / spriteAspect;
                r.y += (r.height - h) * std::as_const(GetGameObject()).Rect().pivot.y;
                r.height = h;
            }
        }
    }
    if (type == ImageType::Filled) {
        if (fillAmount <= 0)
            return;
        bool fromEnd = fillOrigin != 0;
        if (fillMethod == FillMethod::Horizontal) {
            float w = r.width * fillAmount;
            float du = (u1 - u0) * fillAmount;
            if (fromEnd) {
                // Read before the width changes, since the right edge follows from it. At 0.25 of
                // a 200 wide quad, the last 50 units show u from 0.75 to 1.
                r.x = r.XMax() - w;
                u0 = u1 - du;
            } else {
                u1 = u0 + du;
            }
            r.width = w;
        } else {
            float h = r.height * fillAmount;
            float dv = (v1 - v0) * fillAmount;
            if (fromEnd) {
                r.y = r.YMax() - h;
                v1 = v0 + dv;  // texture rows run top down
            } else {
                v0 = v1 - dv;
            }
            r.height = h;
        }
    }
    Color32 c = VertexColor();
    mesh.AddQuad({{r.x, r.YMax(), 0}, c, {u0, v0}}, {{r.XMax(), r.YMax(), 0}, c, {u1, v0}},
                 {{r.XMax(), r.y, 0}, c, {u1, v1}}, {{r.x, r.y, 0}, c, {u0, v1}});
}

}  // namespace ui

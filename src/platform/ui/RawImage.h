#pragma once

#include <memory>
#include <string>

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Graphic.h"

namespace ui {

// Shows a whole texture (or the part uvRect picks, in 0..1 texture coordinates with y down), such
// as a picture that arrived at run time.
class RawImage : public Graphic {
    ENGINE_COMPONENT(RawImage)

public:
    const std::shared_ptr<render::Texture>& GetTexture() const { return m_texture; }
    void SetTexture(std::shared_ptr<render::Texture> texture);
    void SetTexturePath(const std::string& path);
    const Rect& UVRect() const { return m_uvRect; }
    void SetUVRect(const Rect& uv);

    const render::Texture* MainTexture() const override { return m_texture.get(); }

    void Reflect(engine::FieldVisitor& v) override {
        Graphic::Reflect(v);
        v.Field("texture", texture);
    }

protected:
    void OnCreate() override;
    void OnPopulateMesh(render::Mesh& mesh) override;

private:
    std::string texture;  // asset path, as the scene names it
    std::shared_ptr<render::Texture> m_texture;
    Rect m_uvRect{0, 0, 1, 1};
};

}  // namespace ui

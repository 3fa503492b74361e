#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace ui {

enum class ImageType { Simple, Filled };
constexpr std::array<std::string_view, 2> EnumNames(ImageType) {
    return {"simple", "filled"};
}

enum class FillMethod { Horizontal, Vertical };
constexpr std::array<std::string_view, 2> EnumNames(FillMethod) {
    return {"horizontal", "vertical"};
}

// Shows a sprite stretched over its rectangle, or a plain rectangle in its colour when it has
// none. A filled image shows only the part its fill amount says, from the left or the bottom
// (from the right or the top with fill origin 1), as a rating's coloured stars do.
class Image : public Graphic {
    ENGINE_COMPONENT(Image)

public:
    const Sprite& GetSprite() const { return m_sprite; }
    void SetSprite(Sprite sprite);
    // Loads the sprite from an asset path; an empty path clears it.
    void SetSpritePath(const std::string& path);

    ImageType GetType() const { return type; }
    void SetType(ImageType value);
    FillMethod GetFillMethod() const { return fillMethod; }
    void SetFillMethod(FillMethod value);
    float FillAmount() const { return fillAmount; }
    // Kept between 0 and 1.
    void SetFillAmount(float amount);
    bool PreserveAspect() const { return preserveAspect; }
    void SetPreserveAspect(bool value);

    // Sizes the rectangle to the sprite's pixels.
    void SetNativeSize();

    const render::Texture* MainTexture() const override { return m_sprite.texture.get(); }

    void Reflect(engine::FieldVisitor& v) override {
        Graphic::Reflect(v);
        v.Field("sprite", sprite);
        v.Field("imageType", type);
        v.Field("fillMethod", fillMethod);
        v.Field("fillOrigin", fillOrigin);
        v.Field("fillAmount", fillAmount);
        v.Field("preserveAspect", preserveAspect);
    }

protected:
    void OnCreate() override;
    void OnPopulateMesh(render::Mesh& mesh) override;

private:
    std::string sprite;  // asset path, as the scene names it
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool preserveAspect = false;

    Sprite m_sprite;
};

}  // namespace ui

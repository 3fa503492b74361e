/*
 * Builds an image control at run time: a child object in the parent's scene, a default rectangle
 * resized, then the Image component.
 */
#include "platform/ui/DefaultControls.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Image.h"

namespace ui {

Image& DefaultControls::CreateImage(engine::GameObject& parent, std::string name) {
    engine::GameObject& object = parent.GetScene().CreateObject(std::move(name), &parent);
    object.Rect() = engine::RectTransform{};
    object.Rect().sizeDelta = {100, 100};
    return *object.AddComponent<Image>();
}

}  // namespace ui

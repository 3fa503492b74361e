/*
 * Works out how many screen pixels a canvas unit covers and which camera goes with a canvas's
 * pointer events. Both answers come from the root canvas, found by walking up the parents, so
 * nested canvases share one scale. Nothing is cached here: each call walks the hierarchy again,
 * and a scale with a reference resolution reads the current screen size.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Screen.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(Canvas);

Camera* Canvas::EventCamera() const {
    const Canvas* root = RootCanvas();
    if (root->renderMode != RenderMode::Camera)
        return nullptr;
    if (Camera* camera = root->worldCamera.Get())
        return camera;
    return Camera::Main();
}

const Canvas* Canvas::RootCanvas() const {
    const Canvas* root = this;
    for (const engine::GameObject* o = GetGameObject().Parent(); o; o = o->Parent()) {
        // The walk goes on after a match, so the outermost enabled canvas wins. Disabled parents
        // are passed over.
        if (auto* c = o->GetComponent<Canvas>(); c && c->IsEnabled())
            root = c;
    }
    return root;
}

bool Canvas::IsRootCanvas() const {
    return RootCanvas() == this;
}

float Canvas::ScaleFactor() const {
    const Canvas* root = RootCanvas();
    if (root != this)
        return root->ScaleFactor();
    float factor = scaleFactor > 0 ? scaleFactor : 1;
    if (referenceResolution.x > 0 && referenceResolution.y > 0) {
        // Interpolating the logarithms keeps halfway between "fit width" and "fit height" fair to
        // both: a screen twice as wide and half as tall scales by 1.
        float w = std::log2(static_cast<float>(Screen::Width()) / referenceResolution.x);
        float h = std::log2(static_cast<float>(Screen::Height()) / referenceResolution.y);
        // With a 1000 × 500 reference on a 2000 × 500 screen, w is 1 and h is 0: match 0 gives 2,
        // match 1 gives 1, match 0.5 about 1.41, expand 1 and shrink 2.
        switch (screenMatchMode) {
            case ScreenMatchMode::MatchWidthOrHeight:
                factor *= std::exp2(Lerp(w, h, std::clamp(matchWidthOrHeight, 0.0f, 1.0f)));
                break;
            case ScreenMatchMode::Expand:
                factor *= std::exp2(std::min(w, h));
                break;
            case ScreenMatchMode::Shrink:
                factor *= std::exp2(std::max(w, h));
                break;
        }
    }
    return factor;
}

Rect Canvas::RootRect() const {
    float s = ScaleFactor();
    return {0, 0, static_cast<float>(Screen::Width()) / s,
            static_cast<float>(Screen::Height()) / s};
}

}  // namespace ui

#pragma once

#include <array>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Geometry.h"

namespace ui {

enum class RenderMode { Overlay, Camera };
constexpr std::array<std::string_view, 2> EnumNames(RenderMode) {
    return {"overlay", "camera"};
}

// How a reference resolution meets a screen of another shape. Expand keeps the whole reference
// layout on screen (the canvas grows in the screen's longer direction, as on a tablet); shrink
// fills the screen with it, cutting off the overhang.
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
constexpr std::array<std::string_view, 3> EnumNames(ScreenMatchMode) {
    return {"matchWidthOrHeight", "expand", "shrink"};
}

// A layer of UI. Canvases draw and take hits in sorting order, higher on top (equal orders keep
// the scene's order); a canvas inside another is a layer of its own. A root canvas fills the
// screen; with a reference resolution it scales its units so the layout fits any screen size.
class Canvas : public engine::Component {
    ENGINE_COMPONENT(Canvas)

public:
    int SortingOrder() const { return sortingOrder; }
    void SetSortingOrder(int order) { sortingOrder = order; }
    RenderMode GetRenderMode() const { return renderMode; }
    // The camera of pointer events on this canvas: null for an overlay canvas.
    Camera* EventCamera() const;

    // Screen pixels per canvas unit, taken from the root canvas.
    float ScaleFactor() const;
    bool IsRootCanvas() const;
    // The canvas this one is part of: itself when it is the root.
    const Canvas* RootCanvas() const;
    // A root canvas's rectangle in its own units: the whole screen.
    Rect RootRect() const;

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("sortingOrder", sortingOrder);
        v.Field("renderMode", renderMode);
        v.Field("worldCamera", worldCamera);
        v.Field("referenceResolution", referenceResolution);
        v.Field("screenMatchMode", screenMatchMode);
        v.Field("matchWidthOrHeight", matchWidthOrHeight);
        v.Field("scaleFactor", scaleFactor);
    }

private:
    int sortingOrder = 0;
    RenderMode renderMode = RenderMode::Overlay;
    engine::Handle<Camera> worldCamera;
    Vec2 referenceResolution{0, 0};  // zero: no scaling beyond scaleFactor
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;  // 0 fits the width, 1 the height
    float scaleFactor = 1;
};

}  // namespace ui

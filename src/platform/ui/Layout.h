#pragma once

#include "platform/engine/RectTransform.h"
#include "platform/ui/Geometry.h"

namespace engine {
class GameObject;
}

namespace ui {

class Camera;
class Canvas;

// A layout rectangle resolved against its canvas. Canvas units are the layout's units; a root
// canvas's lower-left corner is the screen's, and `scale` screen pixels make one unit.
struct PlacedRect {
    bool valid = false;  // false when the object is under no canvas
    Rect rect;           // in the root canvas's units
    Vec2 pivotPoint;     // the pivot's position, same units
    float scale = 1;
    const Canvas* rootCanvas = nullptr;

    // The rectangle relative to its own pivot, as meshes are built.
    Rect LocalRect() const {
        return {rect.x - pivotPoint.x, rect.y - pivotPoint.y, rect.width, rect.height};
    }
    Vec2 ToScreen(Vec2 canvasPoint) const { return canvasPoint * scale; }
};

// Layout rectangle arithmetic. No rotation or scale: a child's rectangle follows from its
// parent's through anchors, anchored position, size delta and pivot alone.
class Layout {
public:
    // The child's rectangle, in the parent rectangle's space.
    static Rect ChildRect(const Rect& parent, const engine::RectTransform& child);
    static Vec2 PivotPoint(const Rect& rect, Vec2 pivot) {
        return {rect.x + rect.width * pivot.x, rect.y + rect.height * pivot.y};
    }

    static PlacedRect Place(const engine::GameObject& object);

    // The pivot's position relative to the parent's pivot, in the parent's units. An object under
    // no canvas has its anchored position as its local position. The rectangle has no depth: z is
    // accepted and dropped.
    static Vec3 GetLocalPosition(const engine::GameObject& object);
    static void SetLocalPosition(engine::GameObject& object, Vec3 position);

    // Converts a screen point (pixels, origin lower-left) into the object's local space, relative
    // to its pivot. Screen-space canvases map the same way through any camera, so `camera` only
    // names the view the point was seen in. False when the object is under no canvas.
    static bool ScreenPointToLocalPointInRectangle(const engine::GameObject& object,
                                                   Vec2 screenPoint, const Camera* camera,
                                                   Vec2& localPoint);
    // The screen position of the rectangle's centre.
    static bool ScreenCenter(const engine::GameObject& object, Vec2& screenPoint);
};

}  // namespace ui

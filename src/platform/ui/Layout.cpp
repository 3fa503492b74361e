/*
 * Resolves rectangles from the root canvas down. Place finds the topmost enabled canvas on the
 * object or above it, then RectUnder recurses up to that canvas and applies ChildRect at each
 * level on the way back. The local position and screen conversions build on Place. Nothing is
 * cached, so each call walks the ancestors again and sees the transforms as they are at that
 * moment.
 */
#include "platform/ui/Layout.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"

namespace ui {

Rect Layout::ChildRect(const Rect& parent, const engine::RectTransform& t) {
    Vec2 anchorMin{parent.x + parent.width * t.anchorMin.x,
                   parent.y + parent.height * t.anchorMin.y};
    Vec2 anchorMax{parent.x + parent.width * t.anchorMax.x,
                   parent.y + parent.height * t.anchorMax.y};
    // Size delta adds to the distance between the anchors. With anchors 0 and 1 in a 400 wide
    // parent at x 0, a delta of -40 gives width 360; pivot 0.5 and anchored position 0 then put
    // the left edge at 200 - 180 = 20.
    Vec2 size{anchorMax.x - anchorMin.x + t.sizeDelta.x, anchorMax.y - anchorMin.y + t.sizeDelta.y};
    // The anchored position is measured from the point between the anchors that the pivot picks.
    Vec2 reference{Lerp(anchorMin.x, anchorMax.x, t.pivot.x),
                   Lerp(anchorMin.y, anchorMax.y, t.pivot.y)};
    Vec2 pivot = reference + t.anchoredPosition;
    return {pivot.x - size.x * t.pivot.x, pivot.y - size.y * t.pivot.y, size.x, size.y};
}

namespace {
Rect RectUnder(const engine::GameObject& object, const engine::GameObject& rootObject,
               const Canvas& root) {
    if (&object == &rootObject)
        return root.RootRect();
    // Place found the root on this parent chain, so the recursion reaches it before the parents
    // run out. The root's own RectTransform plays no part in its rectangle.
    return Layout::ChildRect(RectUnder(*object.Parent(), rootObject, root), object.Rect());
}
}  // namespace

PlacedRect Layout::Place(const engine::GameObject& object) {
    const Canvas* root = nullptr;
    for (const engine::GameObject* o = &object; o; o = o->Parent()) {
        // The walk goes on after a match, so a nested canvas gives way to the one above it.
        if (auto* c = o->GetComponent<Canvas>(); c && c->IsEnabled())
            root = c;
    }
    PlacedRect placed;
    if (!root)
        return placed;
    placed.valid = true;
    placed.rootCanvas = root;
    placed.scale = root->ScaleFactor();
    placed.rect = RectUnder(object, root->GetGameObject(), *root);
    placed.pivotPoint = PivotPoint(placed.rect, object.Rect().pivot);
    return placed;
}

namespace {
// The parent's rectangle and pivot, or an empty one at the origin when there is none.
void ParentFrame(const engine::GameObject& object, Rect& rect, Vec2& pivot) {
    const engine::GameObject* parent = object.Parent();
    if (!parent) {
        rect = {};
        pivot = {};
        return;
    }
    PlacedRect placed = Layout::Place(*parent);
    if (!placed.valid) {
        rect = {};
        pivot = {};
        return;
    }
    rect = placed.rect;
    pivot = placed.pivotPoint;
}

// Finds the point from which ChildRect measures the anchored position, relative to the parent's
// pivot. The two must use the same formula, or local positions would disagree with placed
// rectangles.
Vec2 ReferenceOffset(const Rect& parent, Vec2 parentPivot, const engine::RectTransform& t) {
    Vec2 anchorMin{parent.x + parent.width * t.anchorMin.x,
                   parent.y + parent.height * t.anchorMin.y};
    Vec2 anchorMax{parent.x + parent.width * t.anchorMax.x,
                   parent.y + parent.height * t.anchorMax.y};
    Vec2 reference{Lerp(anchorMin.x, anchorMax.x, t.pivot.x),
                   Lerp(anchorMin.y, anchorMax.y, t.pivot.y)};
    return reference - parentPivot;
}
}  // namespace

Vec3 Layout::GetLocalPosition(const engine::GameObject& object) {
    Rect parent;
    Vec2 parentPivot;
    ParentFrame(object, parent, parentPivot);
    Vec2 p = ReferenceOffset(parent, parentPivot, object.Rect()) + object.Rect().anchoredPosition;
    return {p.x, p.y, 0};
}

void Layout::SetLocalPosition(engine::GameObject& object, Vec3 position) {
    Rect parent;
    Vec2 parentPivot;
    ParentFrame(object, parent, parentPivot);
    // The inverse of GetLocalPosition: with a reference offset of 30, a position of 100 stores 70.
    object.Rect().anchoredPosition =
        Vec2{position.x, position.y} - ReferenceOffset(parent, parentPivot, object.Rect());
}

bool Layout::ScreenPointToLocalPointInRectangle(const engine::GameObject& object, Vec2 screenPoint,
                                                const Camera* /*camera*/, Vec2& localPoint) {
    PlacedRect placed = Place(object);
    if (!placed.valid || placed.scale <= 0) {
        localPoint = {};
        return false;
    }
    // At scale 2, screen x 300 is canvas x 150, which is 50 from a pivot at 100.
    Vec2 canvasPoint = screenPoint * (1.0f / placed.scale);
    localPoint = canvasPoint - placed.pivotPoint;
    return true;
}

bool Layout::ScreenCenter(const engine::GameObject& object, Vec2& screenPoint) {
    PlacedRect placed = Place(object);
    // On failure screenPoint keeps its old value, whereas ScreenPointToLocalPointInRectangle
    // zeroes its result.
    if (!placed.valid)
        return false;
    screenPoint = placed.ToScreen(placed.rect.Center());
    return true;
}

}  // namespace ui

#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Layout.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(ScrollView);

engine::GameObject* ScrollView::Viewport() const {
    if (engine::GameObject* v = viewport.Get())
        return v;
    return &GetGameObject();
}

bool ScrollView::Bounds(Rect& view, Rect& contentRect, float& scale) const {
    engine::GameObject* c = content.Get();
    if (!c)
        return false;
    PlacedRect v = Layout::Place(*Viewport());
    PlacedRect placed = Layout::Place(*c);
    if (!v.valid || !placed.valid)
        return false;
    view = v.rect;
    contentRect = placed.rect;
    scale = v.scale;
    return true;
}

float ScrollView::VerticalNormalizedPosition() const {
    Rect view, body;
    float scale;
    if (!Bounds(view, body, scale))
        return 0;
    float hidden = body.height - view.height;
    if (std::fabs(hidden) < 0.001f)
        return view.y > body.y ? 1.0f : 0.0f;
    return (view.y - body.y) / hidden;
}

void ScrollView::SetVerticalNormalizedPosition(float position) {
    Rect view, body;
    float scale;
    if (!Bounds(view, body, scale) || std::isnan(position))
        return;
    position = std::clamp(position, 0.0f, 1.0f);
    float hidden = body.height - view.height;
    float desiredBottom = view.y - position * hidden;
    content->Rect().anchoredPosition.y += desiredBottom - body.y;
}

void ScrollView::MoveContent(Vec2 delta) {
    Rect view, body;
    float scale;
    if (!Bounds(view, body, scale))
        return;
    engine::RectTransform& t = content->Rect();
    if (horizontal) {
        float hidden = std::max(0.0f, body.width - view.width);
        float x = std::clamp(body.x + delta.x, view.x - hidden, view.x);
        t.anchoredPosition.x += x - body.x;
    }
    if (vertical) {
        float hidden = body.height - view.height;
        if (hidden <= 0) {
            t.anchoredPosition.y += view.YMax() - body.YMax();
        } else {
            float y = std::clamp(body.y + delta.y, view.y - hidden, view.y);
            t.anchoredPosition.y += y - body.y;
        }
    }
}

void ScrollView::OnDrag(const PointerEventData& event) {
    Rect view, body;
    float scale;
    if (!Bounds(view, body, scale) || scale <= 0)
        return;
    MoveContent(event.delta * (1.0f / scale));
}

void ScrollView::OnScroll(const PointerEventData& event) {
    // A wheel turned away from the user moves the content down, showing what lies above.
    MoveContent({0, -event.scrollDelta * scrollSensitivity});
}

}  // namespace ui

/*
 * Moves a content rectangle within a viewport by drag, wheel, glide or a set position. Drags, the
 * wheel and the glide go through MoveContent, which limits the step at the content's edges and
 * returns the distance covered. OnDrag sums those distances in m_dragMoved, and OnUpdate turns the
 * sum into a velocity that carries the content on after release.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Layout.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(ScrollView);

engine::GameObject* ScrollView::Viewport() const {
    if (engine::GameObject* v = viewport.Get())
        return v;
    return &GetGameObject();
}

// Returns false, leaving the outputs unset, when there is no content or either rectangle has no
// valid placement; callers must not read them then.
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
    // With the viewport's bottom at 0, height 400 and content 1000 high, hidden is 600: the top is
    // in view at body.y = -600, giving 1, and the bottom at body.y = 0, giving 0.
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
    // m_dragMoved goes too, or the next OnUpdate would make a new velocity from it.
    m_velocity = m_dragMoved = {};
    float hidden = body.height - view.height;
    float desiredBottom = view.y - position * hidden;
    content->Rect().anchoredPosition.y += desiredBottom - body.y;
}

Vec2 ScrollView::MoveContent(Vec2 delta) {
    Rect view, body;
    float scale;
    Vec2 moved;
    if (!Bounds(view, body, scale))
        return moved;
    if (horizontal) {
        float hidden = std::max(0.0f, body.width - view.width);
        float x = std::clamp(body.x + delta.x, view.x - hidden, view.x);
        moved.x = x - body.x;
    }
    if (vertical) {
        // Content that fits is aligned with the viewport's top whatever the delta. Taller content
        // may have its bottom edge from view.y - hidden (top in view) up to view.y (bottom in
        // view).
        float hidden = body.height - view.height;
        if (hidden <= 0) {
            moved.y = view.YMax() - body.YMax();
        } else {
            float y = std::clamp(body.y + delta.y, view.y - hidden, view.y);
            moved.y = y - body.y;
        }
    }
    if (moved.x != 0 || moved.y != 0) {
        engine::RectTransform& t = content->Rect();
        t.anchoredPosition = t.anchoredPosition + moved;
    }
    return moved;
}

void ScrollView::OnBeginDrag(const PointerEventData& /*event*/) {
    m_dragging = true;
    m_velocity = {};
    m_dragMoved = {};
}

void ScrollView::OnDrag(const PointerEventData& event) {
    Rect view, body;
    float scale;
    if (!Bounds(view, body, scale) || scale <= 0)
        return;
    // The pointer's delta is in screen pixels, so 30 pixels at scale 2 move the content 15 canvas
    // units.
    m_dragMoved = m_dragMoved + MoveContent(event.delta * (1.0f / scale));
}

void ScrollView::OnEndDrag(const PointerEventData& /*event*/) {
    m_dragging = false;
}

void ScrollView::OnPointerDown(const PointerEventData& /*event*/) {
    // A finger on gliding content holds it.
    m_velocity = {};
}

// A drag cut off by disabling may get no OnEndDrag; a leftover m_dragging would make OnUpdate
// return before the glide.
void ScrollView::OnDisable() {
    m_dragging = false;
    m_velocity = m_dragMoved = {};
}

void ScrollView::OnUpdate() {
    const float dt = engine::Time::DeltaTime();
    if (dt <= 0)
        return;
    // The m_dragMoved test catches movement from a drag that ended since the last update. A finger
    // held still adds zero speed, so the velocity dies down before release.
    if (m_dragging || m_dragMoved.x != 0 || m_dragMoved.y != 0) {
        // The speed of the last moments of the drag, smoothed over about a tenth of a second so
        // that one uneven frame doesn't decide the glide.
        const Vec2 now = m_dragMoved * (1.0f / dt);
        const float k = std::min(1.0f, dt * 10);
        m_velocity = {Lerp(m_velocity.x, now.x, k), Lerp(m_velocity.y, now.y, k)};
        m_dragMoved = {};
        if (m_dragging)
            return;
    }
    if (!inertia) {
        m_velocity = {};
        return;
    }
    if (m_velocity.x == 0 && m_velocity.y == 0)
        return;
    // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a speed of
    // 1000 is 135 after one second, however many frames that took.
    m_velocity = m_velocity * std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
    const Vec2 wanted = m_velocity * dt;
    const Vec2 moved = MoveContent(wanted);
    // An edge stops it; so does a speed too slow to see.
    if (std::fabs(moved.x) < std::fabs(wanted.x) * 0.5f)
        m_velocity.x = 0;
    if (std::fabs(moved.y) < std::fabs(wanted.y) * 0.5f)
        m_velocity.y = 0;
    // Multiplying alone would only approach zero, so a glide under one canvas unit a second is
    // ended here.
    if (std::hypot(m_velocity.x, m_velocity.y) < 1)
        m_velocity = {};
}

void ScrollView::OnScroll(const PointerEventData& event) {
    // A wheel turned away from the user moves the content down, showing what lies above.
    MoveContent({0, -event.scrollDelta * scrollSensitivity});
}

}  // namespace ui

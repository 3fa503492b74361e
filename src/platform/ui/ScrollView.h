#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PointerEvents.h"

namespace ui {

// Scrolls a content rectangle inside a viewport (its own object unless one is named) by dragging
// or the mouse wheel. Content never scrolls past its edges; content shorter than the viewport
// rests at the top. Put a RectMask on the viewport to cut off what lies outside it. With inertia,
// content let go while moving glides on, slowing down at the deceleration rate, until it stops,
// reaches an edge or is touched.
class ScrollView : public engine::Component,
                   public DragHandler,
                   public ScrollHandler,
                   public PointerDownHandler {
    ENGINE_COMPONENT(ScrollView)

public:
    // 1 shows the top of the content, 0 its bottom. Setting it also stops content gliding from
    // an earlier drag, which would carry it on past the position set.
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float position);

    engine::GameObject* Content() const { return content.Get(); }
    engine::GameObject* Viewport() const;

    void OnBeginDrag(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void OnEndDrag(const PointerEventData& event) override;
    void OnScroll(const PointerEventData& event) override;
    void OnPointerDown(const PointerEventData& event) override;

    // Canvas units a second, as the content moves on its own after a drag.
    Vec2 Velocity() const { return m_velocity; }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("content", content);
        v.Field("viewport", viewport);
        v.Field("vertical", vertical);
        v.Field("horizontal", horizontal);
        v.Field("scrollSensitivity", scrollSensitivity);
        v.Field("inertia", inertia);
        v.Field("decelerationRate", decelerationRate);
    }

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    bool Bounds(Rect& view, Rect& contentRect, float& scale) const;
    // Moves the content, stopping at its edges; returns how far it went.
    Vec2 MoveContent(Vec2 canvasDelta);

    engine::Handle<engine::GameObject> content;
    engine::Handle<engine::GameObject> viewport;
    bool vertical = true;
    bool horizontal = false;
    float scrollSensitivity = 40;  // canvas units per wheel notch
    bool inertia = true;
    // The share of its speed that gliding content keeps after one second.
    float decelerationRate = 0.135f;

    bool m_dragging = false;
    Vec2 m_dragMoved;  // by drags since the last per-frame step
    Vec2 m_velocity;
};

}  // namespace ui

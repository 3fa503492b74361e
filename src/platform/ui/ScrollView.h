#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PointerEvents.h"

namespace ui {

// Scrolls a content rectangle inside a viewport (its own object unless one is named) by dragging
// or the mouse wheel. Content never scrolls past its edges; content shorter than the viewport
// rests at the top. Put a RectMask on the viewport to cut off what lies outside it.
class ScrollView : public engine::Component, public DragHandler, public ScrollHandler {
    ENGINE_COMPONENT(ScrollView)

public:
    // 1 shows the top of the content, 0 its bottom.
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float position);

    engine::GameObject* Content() const { return content.Get(); }
    engine::GameObject* Viewport() const;

    void OnDrag(const PointerEventData& event) override;
    void OnScroll(const PointerEventData& event) override;

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("content", content);
        v.Field("viewport", viewport);
        v.Field("vertical", vertical);
        v.Field("horizontal", horizontal);
        v.Field("scrollSensitivity", scrollSensitivity);
    }

private:
    bool Bounds(Rect& view, Rect& contentRect, float& scale) const;
    void MoveContent(Vec2 canvasDelta);

    engine::Handle<engine::GameObject> content;
    engine::Handle<engine::GameObject> viewport;
    bool vertical = true;
    bool horizontal = false;
    float scrollSensitivity = 40;  // canvas units per wheel notch
};

}  // namespace ui

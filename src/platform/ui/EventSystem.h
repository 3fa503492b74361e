#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiFrame.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace ui {

class Camera;
class Graphic;

struct RaycastHit {
    Graphic* graphic = nullptr;
    engine::GameObject* object = nullptr;
    Camera* camera = nullptr;  // the canvas's event camera; null for overlay canvases
};

// Turns pointer presses, moves and releases into hits and handler calls. The hit is the topmost
// raycast-target graphic under the point: canvases by sorting order, then later siblings over
// earlier ones; a screen group that lets input through removes its whole subtree, alpha alone
// changes nothing, a mask cuts off what lies outside it. A click is a press and a release that
// reach the same click handler.
//
// Input that arrives in one frame acts on what the user saw: once a click or a back has been
// delivered in a frame, a later press of that frame is dropped when the hit under it is not the
// one it was before that delivery, and a later back is dropped. So a tap that closes a layer
// never reaches the layer it reveals before that layer has been drawn.
class EventSystem {
public:
    explicit EventSystem(engine::Scene& scene) : m_scene(scene) {}

    // The hit under a screen point, from the scene as it is at the moment of the call.
    std::optional<RaycastHit> Raycast(Vec2 screenPoint);
    // The same, over a frame built elsewhere.
    static std::optional<RaycastHit> Raycast(const UiFrame& frame, Vec2 screenPoint);

    // False when the press is dropped by the rule above.
    bool PointerDown(Vec2 screenPoint);
    void PointerMove(Vec2 screenPoint);
    void PointerUp(Vec2 screenPoint);
    void Scroll(Vec2 screenPoint, float delta);
    // A press and a release at one point, as a finger gives them: nothing hovers afterwards.
    // False when the press was dropped.
    bool Tap(Vec2 screenPoint);
    // The back action, offered to the active BackHandlers in their order until one uses it;
    // false when dropped by the rule above.
    bool Back();

    // Whether a click or a back has been delivered in the current frame.
    bool DeliveredThisFrame() const;
    // Whether a tap could reach `object` now: it, or an active object beneath it that takes
    // clicks, lies on the screen where the hit test at its centre lands on it.
    bool TakesInput(const engine::GameObject& object);
    // Follows a hovering pointer (the mouse, once it has moved) over the frame as it is now
    // drawn: enter and exit events as what lies under it changes, also beneath a still pointer.
    void UpdateHover(const UiFrame& frame);
    // The mouse has left the window: nothing is under it any more.
    void PointerLeft() { m_hovering = false; }
    // Where the hovering pointer is, as far as enter and exit go; null when nothing is.
    engine::GameObject* Hovered() const { return m_hovered.Get(); }

    bool IsPressed() const { return m_pressed; }
    // Movement beyond this distance, in pixels, turns a press into a drag.
    void SetDragThreshold(float pixels) { m_dragThreshold = pixels; }

private:
    void SetHovered(engine::GameObject* object);
    // Keeps the hit areas as they are before the frame's first delivery.
    void NoteDelivery();
    const Graphic* HitBeforeDelivery(Vec2 screenPoint) const;

    engine::Scene& m_scene;
    UiFrame m_frame;
    // What a hit test saw just before the frame's first delivery, topmost first. The graphics
    // are kept for their identity only: they may be gone by the time it is read.
    std::vector<DrawItem> m_beforeDelivery;
    bool m_delivered = false;
    std::uint64_t m_deliveredFrame = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    float m_dragThreshold = 10;
    PointerEventData m_event;
    engine::Handle<engine::GameObject> m_pressClick;
    engine::Handle<engine::GameObject> m_pressUp;
    engine::Handle<engine::GameObject> m_dragTarget;
    engine::Handle<engine::GameObject> m_hovered;
    bool m_hovering = false;  // a mouse is over the screen
};

}  // namespace ui

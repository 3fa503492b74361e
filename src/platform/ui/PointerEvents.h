#pragma once

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Geometry.h"

namespace ui {

// What a pointer handler learns about the pointer. Positions are screen pixels, origin lower-left.
struct PointerEventData {
    Vec2 position;
    Vec2 pressPosition;
    Vec2 delta;
    float scrollDelta = 0;
    // The camera of the canvas the press landed on: null for overlay canvases.
    engine::Handle<Camera> pressEventCamera;
    engine::Handle<engine::GameObject> pointerPress;
};

// Components implement these to take pointer events. The event goes to the first object, from the
// hit one up through its ancestors, that has a component implementing the interface.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    // A press and a release on the same element.
    virtual void OnPointerClick(const PointerEventData& event) = 0;
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& event) = 0;
};

class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& event) = 0;
};

// A pointer that hovers (a mouse) entering and leaving an element: the first object from the hit
// one up that implements these. A touch enters with its press and leaves with its release.
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& event) = 0;
};

class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& event) = 0;
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& /*event*/) {}
    virtual void OnDrag(const PointerEventData& event) = 0;
    virtual void OnEndDrag(const PointerEventData& /*event*/) {}
};

// Components implement it to take the platform's back action: Android's back button, Escape on
// the desktop. Handlers on what is drawn topmost are asked first (a full-screen ad before the
// screen beneath it), then the others in the scene's creation order, until one uses it.
class BackHandler {
public:
    virtual ~BackHandler() = default;
    // True when the back action was used.
    virtual bool OnBack() = 0;
};

class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& event) = 0;
};

}  // namespace ui

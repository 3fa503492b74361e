/*
 * Turns pointer, scroll and back input into handler calls on UI objects. A raycast walks the built
 * frame from the top item down, and the nearest object from the hit upwards with a fitting handler
 * gets the call. PointerDown stores the targets of a press as handles, PointerMove and PointerUp
 * use them, and PointerUp clears them. A click or back action first records what could be hit, and
 * presses later in the same scene frame are checked against that record.
 */
#include "platform/ui/EventSystem.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Input.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"

namespace ui {

namespace {

template <class H>
bool HasActiveHandler(const engine::GameObject& object) {
    for (auto& c : object.Components()) {
        // H need not be related to Component, so this casts across through the object's real type.
        if (dynamic_cast<H*>(c.get()) && c->IsActiveAndEnabled())
            return true;
    }
    return false;
}

// The first object from `from` up whose active components implement H.
template <class H>
engine::GameObject* FindHandlerObject(engine::GameObject* from) {
    for (engine::GameObject* o = from; o; o = o->Parent()) {
        if (HasActiveHandler<H>(*o))
            return o;
    }
    return nullptr;
}

// Calls every active handler of H on the object, through handles: a handler may destroy or
// deactivate the others.
template <class H, class Call>
void Send(engine::GameObject* object, Call call) {
    if (!object)
        return;
    std::vector<engine::Handle<engine::Component>> targets;
    for (auto& c : object->Components()) {
        if (dynamic_cast<H*>(c.get()))
            targets.emplace_back(c.get());
    }
    for (auto& target : targets) {
        engine::Component* c = target.Get();
        if (c && c->IsActiveAndEnabled())
            call(*dynamic_cast<H*>(c));
    }
}

bool TakesHits(const DrawItem& item) {
    // The scale test must come before Covers, which divides by the scale.
    return item.hittable && item.graphic->IsRaycastTarget() && item.scale > 0;
}

// Whether a hit test at the screen point lands inside the item's rectangle and clip.
bool Covers(const DrawItem& item, Vec2 screenPoint) {
    // Item rectangles are in unscaled units: at scale 2, pixel (200, 100) is tested as (100, 50).
    const Vec2 p = screenPoint * (1.0f / item.scale);
    return item.rect.Contains(p) && (!item.clipped || item.clip.Contains(p));
}

}  // namespace

std::optional<RaycastHit> EventSystem::Raycast(Vec2 screenPoint) {
    // Rebuilding first makes the hit reflect the objects as they are now, not as last drawn.
    UiFrameBuilder::Build(m_scene, m_frame, nullptr);
    return Raycast(m_frame, screenPoint);
}

std::optional<RaycastHit> EventSystem::Raycast(const UiFrame& frame, Vec2 screenPoint) {
    // Later layers and items lie on top, so both walks run backwards and the first match is the
    // topmost.
    for (int l = frame.layerCount - 1; l >= 0; --l) {
        const CanvasLayer& layer = frame.layers[static_cast<size_t>(l)];
        for (auto it = layer.items.rbegin(); it != layer.items.rend(); ++it) {
            const DrawItem& item = *it;
            if (!TakesHits(item) || !Covers(item, screenPoint))
                continue;
            return RaycastHit{item.graphic, &item.graphic->GetGameObject(),
                              layer.canvas->EventCamera()};
        }
    }
    return std::nullopt;
}

bool EventSystem::DeliveredThisFrame() const {
    return m_delivered && m_deliveredFrame == m_scene.Frame();
}

void EventSystem::NoteDelivery() {
    // Only the first delivery in a frame records; a later one would see what the first one's
    // handlers had changed.
    if (DeliveredThisFrame())
        return;
    UiFrameBuilder::Build(m_scene, m_frame, nullptr);
    // Copied out of m_frame, which later raycasts rebuild, and stored topmost first so that
    // HitBeforeDelivery can stop at its first match.
    m_beforeDelivery.clear();
    for (int l = m_frame.layerCount - 1; l >= 0; --l) {
        const CanvasLayer& layer = m_frame.layers[static_cast<size_t>(l)];
        for (auto it = layer.items.rbegin(); it != layer.items.rend(); ++it) {
            if (TakesHits(*it))
                m_beforeDelivery.push_back(*it);
        }
    }
    m_delivered = true;
    m_deliveredFrame = m_scene.Frame();
}

const Graphic* EventSystem::HitBeforeDelivery(Vec2 screenPoint) const {
    for (const DrawItem& item : m_beforeDelivery) {
        if (Covers(item, screenPoint))
            return item.graphic;
    }
    return nullptr;
}

bool EventSystem::PointerDown(Vec2 p) {
    // Forgetting the earlier press first means a refused press, or one that hits nothing, leaves
    // no old target for PointerUp.
    m_pressClick.Reset();
    m_pressUp.Reset();
    m_dragTarget.Reset();
    m_dragging = false;
    auto hit = Raycast(p);
    // After a delivery in this frame, a press counts only if the same graphic is on top as before
    // it. When a click has just closed a dialog, a second press there would otherwise land on
    // whatever lay beneath. Empty space both times compares equal and passes.
    if (DeliveredThisFrame() && HitBeforeDelivery(p) != (hit ? hit->graphic : nullptr)) {
        Input::SetPointer(p, false);
        m_pressed = false;
        return false;
    }
    Input::SetPointer(p, true);
    m_pressed = true;
    m_event = {};
    m_event.position = p;
    m_event.pressPosition = p;
    // A press is over what it lands on, whether a mouse or a finger makes it.
    SetHovered(hit ? hit->object : nullptr);
    if (!hit)
        return true;
    m_event.pressEventCamera = hit->camera;
    engine::GameObject* click = FindHandlerObject<PointerClickHandler>(hit->object);
    engine::GameObject* down = FindHandlerObject<PointerDownHandler>(hit->object);
    m_pressClick = click;
    m_event.pointerPress = click;
    // The up call follows the down call. If a child handles down and its parent handles clicks,
    // the child gets down and up and the parent gets the click.
    m_pressUp = down ? down : click;
    m_dragTarget = FindHandlerObject<DragHandler>(hit->object);
    // Sent last, when the targets are already stored as handles, so whatever the handler destroys
    // is simply no longer found.
    Send<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.OnPointerDown(m_event); });
    return true;
}

void EventSystem::PointerMove(Vec2 p) {
    Input::SetPointer(p, m_pressed);
    m_hovering = true;
    if (!m_pressed)
        return;
    m_event.delta = p - m_event.position;
    m_event.position = p;
    engine::GameObject* drag = m_dragTarget.Get();
    if (!drag)
        return;
    if (!m_dragging) {
        // Measured from the press, not from the last move, so small steps add up: with a threshold
        // of 10, three moves of 4 in one direction start the drag on the third.
        Vec2 moved = p - m_event.pressPosition;
        if (std::hypot(moved.x, moved.y) < m_dragThreshold)
            return;
        m_dragging = true;
        // Dragging something else than what would be clicked (a list under a button) is not a
        // click any more.
        if (m_pressClick.Get() != drag)
            m_pressClick.Reset();
        Send<DragHandler>(drag, [&](DragHandler& h) { h.OnBeginDrag(m_event); });
    }
    // The move that crosses the threshold sends both the begin and the first drag call, with the
    // same event.
    Send<DragHandler>(drag, [&](DragHandler& h) { h.OnDrag(m_event); });
}

void EventSystem::PointerUp(Vec2 p) {
    Input::SetPointer(p, false);
    if (!m_pressed)
        return;
    m_pressed = false;
    m_event.delta = p - m_event.position;
    m_event.position = p;
    // Taken before the up handlers run, so it tells what lay under the pointer at the release.
    auto hit = Raycast(p);
    Send<PointerUpHandler>(m_pressUp.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(m_event); });
    engine::GameObject* pressed = m_pressClick.Get();
    // Press and release may hit different graphics, such as a button's label and its background,
    // as long as both lead up to the same click object. An object destroyed by an up handler gives
    // null here and gets no click.
    if (pressed && hit && FindHandlerObject<PointerClickHandler>(hit->object) == pressed) {
        // Must come before the click handlers, which may change the screen.
        NoteDelivery();
        Send<PointerClickHandler>(pressed,
                                  [&](PointerClickHandler& h) { h.OnPointerClick(m_event); });
    }
    if (m_dragging) {
        m_dragging = false;
        Send<DragHandler>(m_dragTarget.Get(), [&](DragHandler& h) { h.OnEndDrag(m_event); });
    }
    m_pressClick.Reset();
    m_pressUp.Reset();
    m_dragTarget.Reset();
}

void EventSystem::Scroll(Vec2 p, float delta) {
    Input::SetPointer(p, m_pressed);
    auto hit = Raycast(p);
    if (!hit)
        return;
    // A separate event, so scrolling during a press leaves the press's own position and delta
    // alone.
    PointerEventData event;
    event.position = p;
    event.scrollDelta = delta;
    event.pressEventCamera = hit->camera;
    Send<ScrollHandler>(FindHandlerObject<ScrollHandler>(hit->object),
                        [&](ScrollHandler& h) { h.OnScroll(event); });
}

bool EventSystem::Tap(Vec2 p) {
    const bool taken = PointerDown(p);
    if (taken)
        PointerUp(p);
    // A tap leaves no pointer resting on the screen, so the hover ends even when the press was
    // refused.
    m_hovering = false;
    SetHovered(nullptr);
    return taken;
}

bool EventSystem::Back() {
    if (DeliveredThisFrame())
        return false;
    // Builds the frame as it is now, which the walk below goes through.
    NoteDelivery();
    std::vector<engine::Handle<engine::Component>> targets;
    std::unordered_set<const engine::Component*> seen;
    // A handler keeps the place where it was first found, so one reached from several graphics
    // ranks by its topmost.
    auto add = [&](engine::Component* c) {
        if (dynamic_cast<BackHandler*>(c) && seen.insert(c).second)
            targets.emplace_back(c);
    };
    for (int l = m_frame.layerCount - 1; l >= 0; --l) {
        const CanvasLayer& layer = m_frame.layers[static_cast<size_t>(l)];
        for (auto it = layer.items.rbegin(); it != layer.items.rend(); ++it) {
            for (engine::GameObject* o = &it->graphic->GetGameObject(); o; o = o->Parent()) {
                for (auto& c : o->Components())
                    add(c.get());
            }
        }
    }
    // Handlers with no drawn graphic on or beneath their object come after those found in the
    // frame.
    for (engine::Component* c : m_scene.AllComponents())
        add(c);
    for (auto& target : targets) {
        engine::Component* c = target.Get();
        // The first handler to return true ends the walk; one disabled or destroyed by an earlier
        // handler is skipped.
        if (c && c->IsActiveAndEnabled() && dynamic_cast<BackHandler*>(c)->OnBack())
            break;
    }
    // True means the action was delivered, even if no handler took it; false means this frame
    // already had a delivery.
    return true;
}

bool EventSystem::TakesInput(const engine::GameObject& object) {
    if (!object.IsActiveInHierarchy())
        return false;
    UiFrameBuilder::Build(m_scene, m_frame, nullptr);
    // Searches the object and its active descendants, and one reachable click handler is enough.
    // Skipping an inactive object skips its whole subtree.
    std::vector<const engine::GameObject*> pending{&object};
    while (!pending.empty()) {
        const engine::GameObject* o = pending.back();
        pending.pop_back();
        if (!o->IsActiveSelf())
            continue;
        for (const auto& child : o->Children())
            pending.push_back(child.get());
        Vec2 centre;
        // Only the centre is tested, so a control whose centre is off screen or covered does not
        // count, even if an edge shows.
        if (!HasActiveHandler<PointerClickHandler>(*o) || !Layout::ScreenCenter(*o, centre) ||
            centre.x < 0 || centre.y < 0 || centre.x >= static_cast<float>(Screen::Width()) ||
            centre.y >= static_cast<float>(Screen::Height()))
            continue;
        auto hit = Raycast(m_frame, centre);
        if (hit && FindHandlerObject<PointerClickHandler>(hit->object) == o)
            return true;
    }
    return false;
}

void EventSystem::UpdateHover(const UiFrame& frame) {
    if (!m_hovering) {
        // A finger leaves what it pressed once it lifts.
        if (!m_pressed && m_hovered)
            SetHovered(nullptr);
        return;
    }
    // Tested again even if the pointer rests, since the UI may have moved under it.
    auto hit = Raycast(frame, Input::MousePosition());
    SetHovered(hit ? hit->object : nullptr);
}

void EventSystem::SetHovered(engine::GameObject* object) {
    // Hover belongs to the handler object, not the graphic, so moving between two graphics of one
    // button sends neither exit nor enter.
    engine::GameObject* target = object ? FindHandlerObject<PointerEnterHandler>(object) : nullptr;
    engine::GameObject* previous = m_hovered.Get();
    if (target == previous)
        return;
    m_hovered = target;
    PointerEventData event;
    event.position = Input::MousePosition();
    Send<PointerExitHandler>(previous, [&](PointerExitHandler& h) { h.OnPointerExit(event); });
    Send<PointerEnterHandler>(target, [&](PointerEnterHandler& h) { h.OnPointerEnter(event); });
}

}  // namespace ui

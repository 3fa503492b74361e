/*
 * Flattens a scene's object tree into the sorted layers of a UiFrame, for drawing and hit tests.
 * Build sends a Walker down from the roots, and Visit passes WalkState by value, so what a canvas,
 * screen group or mask contributes reaches its subtree but not its siblings. Graphics land in the
 * layer of the nearest enabled canvas at or above them, and layers are sorted once the walk ends.
 * Topmost runs the same walk and searches its result backwards; EffectiveAlpha needs no frame and
 * climbs the parents instead.
 */
#include "platform/ui/UiFrame.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScreenGroup.h"

namespace ui {

namespace {

struct WalkState {
    float alpha = 1;
    bool hittable = true;
    bool clipped = false;
    Rect clip;
    float scale = 1;
    // Index into UiFrame::layers, -1 until a canvas is met. An index stays good when NewLayer
    // grows the vector; a pointer or reference might not.
    int layer = -1;
};

// What a component is to the walk. dynamic_cast costs more than the rest of an idle frame put
// together, so each concrete type is asked once and remembered by its type_info.
constexpr unsigned kGraphic = 1;
constexpr unsigned kCanvas = 2;
constexpr unsigned kGroup = 4;
constexpr unsigned kMask = 8;

// The map is shared by all calls and has no lock, so calls must not overlap between threads. The
// bits come from dynamic_cast, which is what makes the static_casts in Visit valid.
unsigned KindOf(const engine::Component& c) {
    static std::unordered_map<const std::type_info*, unsigned> kinds;
    const std::type_info* type = &typeid(c);
    auto it = kinds.find(type);
    if (it != kinds.end())
        return it->second;
    unsigned kind = 0;
    if (dynamic_cast<const Graphic*>(&c))
        kind |= kGraphic;
    if (dynamic_cast<const Canvas*>(&c))
        kind |= kCanvas;
    if (dynamic_cast<const ScreenGroup*>(&c))
        kind |= kGroup;
    if (dynamic_cast<const RectMask*>(&c))
        kind |= kMask;
    kinds.emplace(type, kind);
    return kind;
}

class Walker {
public:
    Walker(UiFrame& frame, std::vector<engine::Handle<Graphic>>* resized)
        : m_frame(frame), m_resized(resized) {}

    void Visit(const engine::GameObject& object, WalkState state, const Rect& parentRect) {
        if (!object.IsActiveSelf())
            return;
        const auto& components = object.Components();
        // Each component's kind, looked up once for the three passes below.
        constexpr size_t kKept = 16;
        // Holds the first 16 kinds without allocating; for index 16 and up kindAt asks KindOf
        // again, slower but with the same answer.
        unsigned kindOf[kKept];
        auto kindAt = [&](size_t i) { return i < kKept ? kindOf[i] : KindOf(*components[i]); };
        unsigned kinds = 0;
        const Canvas* canvas = nullptr;
        for (size_t i = 0; i < components.size(); ++i) {
            const auto& c = components[i];
            unsigned kind = KindOf(*c);
            if (i < kKept)
                kindOf[i] = kind;
            kinds |= kind;
            if ((kind & kCanvas) && !canvas && c->IsEnabled())
                canvas = static_cast<const Canvas*>(c.get());
        }
        Rect rect;
        if (state.layer < 0) {
            if (!canvas) {
                // Not UI yet: a canvas may be further down.
                for (auto& child : object.Children())
                    Visit(*child, state, parentRect);
                return;
            }
            // Only the outermost canvas sets the scale and the root rectangle. A nested one is
            // placed in its parent like any other object and keeps the scale it inherits.
            state.scale = canvas->ScaleFactor();
            rect = canvas->RootRect();
        } else {
            rect = Layout::ChildRect(parentRect, object.Rect());
        }
        // A nested canvas gets its own layer, yet siblings visited after it still add to the outer
        // one, because only this copy of the state changes.
        if (canvas)
            state.layer = NewLayer(*canvas);

        // Groups and masks are applied before graphics are collected, so they also affect graphics
        // on their own object, whatever the component order.
        if (kinds & (kGroup | kMask)) {
            for (size_t i = 0; i < components.size(); ++i) {
                const auto& c = components[i];
                unsigned kind = kindAt(i);
                if (!(kind & (kGroup | kMask)) || !c->IsEnabled())
                    continue;
                if (kind & kGroup) {
                    auto* group = static_cast<const ScreenGroup*>(c.get());
                    state.alpha *= group->Alpha();
                    state.hittable = state.hittable && group->BlocksInput();
                } else {
                    // The first mask sets the clip, as there is nothing to intersect yet; each
                    // further one can only narrow it.
                    state.clip = state.clipped ? state.clip.Intersect(rect) : rect;
                    state.clipped = true;
                }
            }
        }
        if (kinds & kGraphic) {
            Vec2 pivot = Layout::PivotPoint(rect, object.Rect().pivot);
            for (size_t i = 0; i < components.size(); ++i) {
                const auto& c = components[i];
                if (!(kindAt(i) & kGraphic) || !c->IsEnabled())
                    continue;
                auto* graphic = static_cast<Graphic*>(c.get());
                DrawItem item;
                item.graphic = graphic;
                item.groupAlpha = state.alpha;
                item.hittable = state.hittable;
                item.clipped = state.clipped;
                item.clip = state.clip;
                item.rect = rect;
                item.pivot = pivot;
                item.scale = state.scale;
                m_frame.layers[static_cast<size_t>(state.layer)].items.push_back(item);
                if (m_resized) {
                    // Only size counts, not position: a 100x20 graphic that merely moves keeps its
                    // mesh, while a new width, height or scale, or a stale mesh, gets it listed.
                    const Rect& built = graphic->LocalRect();
                    if (built.width != rect.width || built.height != rect.height ||
                        graphic->BuiltScale() != state.scale || graphic->IsMeshStale()) {
                        m_resized->emplace_back(graphic);
                    }
                }
            }
        }
        for (auto& child : object.Children())
            Visit(*child, state, rect);
    }

private:
    // Takes the next slot, reusing a spare buffer if there is one. Every field is overwritten
    // because the slot may still describe another canvas from an earlier frame.
    int NewLayer(const Canvas& canvas) {
        if (static_cast<int>(m_frame.layers.size()) <= m_frame.layerCount)
            m_frame.layers.emplace_back();
        CanvasLayer& layer = m_frame.layers[static_cast<size_t>(m_frame.layerCount)];
        layer.canvas = &canvas;
        layer.sortingOrder = canvas.SortingOrder();
        layer.sequence = m_frame.layerCount;
        layer.items.clear();
        return m_frame.layerCount++;
    }

    UiFrame& m_frame;
    std::vector<engine::Handle<Graphic>>* m_resized;
};

}  // namespace

void UiFrameBuilder::Build(const engine::Scene& scene, UiFrame& frame,
                           std::vector<engine::Handle<Graphic>>* resized) {
    // Resets the count but leaves the vector alone, so the item buffers are reused.
    frame.layerCount = 0;
    Walker walker(frame, resized);
    for (auto& root : scene.Roots()) {
        if (!root->IsDestroyPending())
            walker.Visit(*root, WalkState{}, Rect{});
    }
    // Stable: canvases of equal order keep the scene's order.
    std::stable_sort(frame.layers.begin(), frame.layers.begin() + frame.layerCount,
                     [](const CanvasLayer& a, const CanvasLayer& b) {
                         // Orders 0, 5, 0 with sequences 0, 1, 2 end up as sequences 0, 2, 1.
                         // Sorting has to follow the walk, since WalkState::layer relies on
                         // creation order.
                         if (a.sortingOrder != b.sortingOrder)
                             return a.sortingOrder < b.sortingOrder;
                         return a.sequence < b.sequence;
                     });
}

// Disabled groups are skipped, as in the walk, but neither active state nor the presence of a
// canvas is considered.
float UiFrameBuilder::EffectiveAlpha(const engine::GameObject& object) {
    float alpha = 1;
    for (const engine::GameObject* o = &object; o; o = o->Parent()) {
        for (auto* group : o->GetComponents<ScreenGroup>()) {
            if (group->IsEnabled())
                alpha *= group->Alpha();
        }
    }
    return alpha;
}

const engine::GameObject* UiFrameBuilder::Topmost(
    const engine::Scene& scene, std::span<const engine::GameObject* const> objects) {
    UiFrame frame;
    Build(scene, frame, nullptr);
    for (int l = frame.layerCount - 1; l >= 0; --l) {
        const CanvasLayer& layer = frame.layers[static_cast<size_t>(l)];
        for (auto it = layer.items.rbegin(); it != layer.items.rend(); ++it) {
            // Climbs from the graphic's own object, so if both a parent and its child are in the
            // list, the child wins for graphics beneath it.
            for (const engine::GameObject* o = &it->graphic->GetGameObject(); o; o = o->Parent()) {
                if (std::find(objects.begin(), objects.end(), o) != objects.end())
                    return o;
            }
        }
    }
    return nullptr;
}

}  // namespace ui

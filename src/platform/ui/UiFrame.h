#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/ui/Geometry.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace ui {

class Camera;
class Canvas;
class Graphic;

// One graphic as the frame sees it, with everything its ancestors contribute.
struct DrawItem {
    Graphic* graphic = nullptr;
    float groupAlpha = 1;  // screen groups above it, multiplied
    bool hittable = true;  // no screen group above it lets input through
    bool clipped = false;
    Rect clip;        // canvas units, when clipped
    Rect rect;        // canvas units
    Vec2 pivot;       // canvas units
    float scale = 1;  // screen pixels per canvas unit
    friend bool operator==(const DrawItem&, const DrawItem&) = default;
};

// A canvas's graphics in drawing order (later on top).
struct CanvasLayer {
    const Canvas* canvas = nullptr;
    int sortingOrder = 0;
    int sequence = 0;
    std::vector<DrawItem> items;
    friend bool operator==(const CanvasLayer&, const CanvasLayer&) = default;
};

// The UI of a scene flattened for drawing and hit tests: layers bottom to top.
struct UiFrame {
    std::vector<CanvasLayer> layers;
    int layerCount = 0;  // layers beyond it are spare buffers kept for the next frame

    const CanvasLayer* begin() const { return layers.data(); }
    const CanvasLayer* end() const { return layers.data() + layerCount; }
    // The layers in use alike; spare buffers don't count.
    friend bool operator==(const UiFrame& a, const UiFrame& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
};

// Walks the scene's canvases: rectangles, screen groups, masks and sorting in one pass. It does no
// text layout; graphics whose rectangle size changed since their last mesh pass are listed in
// `resized` for the caller to mark.
class UiFrameBuilder {
public:
    static void Build(const engine::Scene& scene, UiFrame& frame,
                      std::vector<engine::Handle<Graphic>>* resized);

    // The effective alpha of an object: the product of every screen group on it and above it.
    static float EffectiveAlpha(const engine::GameObject& object);

    // Of `objects`, the one drawn topmost in the scene as it is now: the one owning the last
    // graphic drawn, itself or beneath it. Null when none of them draws anything.
    static const engine::GameObject* Topmost(const engine::Scene& scene,
                                             std::span<const engine::GameObject* const> objects);
};

}  // namespace ui

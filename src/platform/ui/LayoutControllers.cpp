/*
 * Keeps rectangles fitted to their surroundings through one shared pass. Enabled controllers sit
 * in a registry; ApplyAll copies it, sorts it by depth in the hierarchy and lets each one work out
 * where it belongs and write its RectTransform if that differs. Bars along the bottom edge have a
 * registry of their own, which is only read, to tell an inset how much of the screen is covered.
 * The arithmetic runs in root canvas units; pixel values are divided by the canvas scale first,
 * and results are turned back into offsets from the parent's anchors.
 */
#include "platform/ui/LayoutControllers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeshLabel.h"
#include "platform/ui/UiFrame.h"
#include "platform/ui/Utf8.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(BottomBar);
ENGINE_REGISTER_COMPONENT(BottomBarInset);
ENGINE_REGISTER_COMPONENT(FillScreen);
ENGINE_REGISTER_COMPONENT(SafeAreaBottomBand);
ENGINE_REGISTER_COMPONENT(FitHeightToContent);
ENGINE_REGISTER_COMPONENT(BottomEdgeAbove);
ENGINE_REGISTER_COMPONENT(HangingPunctuation);

namespace {

// Smaller changes than this (canvas units) are left alone, so rounding never keeps a rectangle
// moving.
constexpr float kTolerance = 0.01f;

// One list per T, created on first use. Controllers of every kind share the LayoutController list,
// because they register through the base class.
template <class T>
std::vector<engine::Handle<T>>& Registry() {
    static std::vector<engine::Handle<T>> items;
    return items;
}

// T follows from the pointer's static type, so a caller must pass the same type it registered
// under; a more derived pointer would search a different, empty list.
template <class T>
void Unregister(T* item) {
    std::erase_if(Registry<T>(), [item](const engine::Handle<T>& h) { return h.Get() == item; });
}

// Counts ancestors: 0 for a root object, 2 for a grandchild.
int Depth(const engine::GameObject& object) {
    int depth = 0;
    for (const engine::GameObject* o = object.Parent(); o; o = o->Parent())
        ++depth;
    return depth;
}

// The parent's rectangle in canvas units; false under no canvas.
bool ParentRect(const engine::GameObject& object, Rect& rect) {
    if (!object.Parent())
        return false;
    PlacedRect placed = Layout::Place(*object.Parent());
    rect = placed.rect;
    return placed.valid;
}

// Moves the bottom edge to `offset` above the lower anchor, keeping the top edge.
bool SetBottomOffset(engine::GameObject& object, float offset) {
    const engine::RectTransform& now = std::as_const(object).Rect();
    const float top = now.anchoredPosition.y + now.sizeDelta.y * (1 - now.pivot.y);
    const float bottom = now.anchoredPosition.y - now.sizeDelta.y * now.pivot.y;
    if (std::fabs(bottom - offset) <= kTolerance)
        return false;
    // The mutable Rect() is taken only once a write is certain. With pivot 0.5, position 50 and
    // height 100 the edges are 0 and 100; an offset of 20 gives height 80 and position 60, so the
    // top stays at 100.
    engine::RectTransform& t = object.Rect();
    t.sizeDelta.y = top - offset;
    t.anchoredPosition.y = offset + t.sizeDelta.y * t.pivot.y;
    return true;
}

// Gives the object `wanted` unless it is already there within the tolerance; true if it moved.
bool MoveRect(engine::GameObject& object, const engine::RectTransform& wanted) {
    const engine::RectTransform& t = std::as_const(object).Rect();
    auto near = [](Vec2 a, Vec2 b) {
        return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance;
    };
    if (near(t.anchorMin, wanted.anchorMin) && near(t.anchorMax, wanted.anchorMax) &&
        near(t.sizeDelta, wanted.sizeDelta) && near(t.anchoredPosition, wanted.anchoredPosition)) {
        return false;
    }
    // The whole transform is replaced, though the pivot is not compared above. Callers therefore
    // build `wanted` from a copy of the current one and leave the pivot alone.
    object.Rect() = wanted;
    return true;
}

}  // namespace

void LayoutController::OnEnable() {
    Registry<LayoutController>().emplace_back(this);
}

void LayoutController::OnDisable() {
    Unregister(this);
}

bool LayoutController::ApplyAll() {
    // A copy, so an Apply that enables or disables controllers can't upset the loop. Controllers
    // at equal depth keep the order in which they were enabled.
    auto controllers = Registry<LayoutController>();
    if (controllers.empty())
        return false;
    // A child's place depends on its parent's.
    std::stable_sort(controllers.begin(), controllers.end(), [](const auto& a, const auto& b) {
        return Depth(a->GetGameObject()) < Depth(b->GetGameObject());
    });
    bool changed = false;
    for (auto& handle : controllers) {
        // Apply stands on the left of || on purpose: the other way round, the first change would
        // short-circuit the rest of the controllers.
        if (LayoutController* c = handle.Get(); c && c->IsActiveAndEnabled())
            changed = c->Apply() || changed;
    }
    return changed;
}

void BottomBar::OnEnable() {
    Registry<BottomBar>().emplace_back(this);
}

void BottomBar::OnDisable() {
    Unregister(this);
}

// Takes the highest top edge rather than a sum, so overlapping bars count once. It is converted to
// pixels because bars may lie in canvases of different scale. A fully faded bar covers nothing.
float BottomBar::CoveredHeight() {
    float covered = 0;
    for (auto& handle : Registry<BottomBar>()) {
        BottomBar* bar = handle.Get();
        if (!bar || !bar->IsActiveAndEnabled())
            continue;
        const engine::GameObject& object = bar->GetGameObject();
        if (UiFrameBuilder::EffectiveAlpha(object) <= 0)
            continue;
        PlacedRect placed = Layout::Place(object);
        if (placed.valid)
            covered = std::max(covered, placed.rect.YMax() * placed.scale);
    }
    return covered;
}

// Takes its own last raise out before computing the new one, otherwise each pass would add to the
// previous. With 150 pixels covered at scale 2 and an unraised edge at 10, the raise is 75 - 10 =
// 65, and the next pass finds 65 again and stops. This needs the current edge to still include
// m_raised.
bool BottomBarInset::Apply() {
    engine::GameObject& object = GetGameObject();
    const engine::RectTransform& t = std::as_const(object).Rect();
    Rect parent;
    PlacedRect placed = Layout::Place(object);
    if (!ParentRect(object, parent) || !placed.valid || placed.scale <= 0)
        return false;
    // Where the bottom edge would be without the inset.
    const float offset = t.anchoredPosition.y - t.sizeDelta.y * t.pivot.y - m_raised;
    const float bottom = parent.y + parent.height * t.anchorMin.y + offset;
    const float raise = std::max(0.0f, BottomBar::CoveredHeight() / placed.scale - bottom);
    if (std::fabs(raise - m_raised) <= kTolerance)
        return false;
    m_raised = raise;
    return SetBottomOffset(object, offset + raise);
}

bool FillScreen::Apply() {
    engine::GameObject& object = GetGameObject();
    Rect parent;
    PlacedRect placed = Layout::Place(object);
    if (!ParentRect(object, parent) || !placed.valid)
        return false;
    const Rect screen = placed.rootCanvas->RootRect();
    const engine::RectTransform& t = std::as_const(object).Rect();
    engine::RectTransform wanted = t;
    wanted.anchorMin = {0, 0};
    wanted.anchorMax = {1, 1};
    // With the anchors on the parent's corners, the offsets are the distances between matching
    // corners. For a parent from y 100 to 1800 on a screen 1920 high they are -100 and 120, so
    // sizeDelta.y is 220 and, at pivot 0.5, the position is 10.
    const Vec2 offsetMin = screen.Min() - parent.Min();
    const Vec2 offsetMax = screen.Max() - parent.Max();
    wanted.sizeDelta = offsetMax - offsetMin;
    wanted.anchoredPosition = {offsetMin.x + wanted.sizeDelta.x * wanted.pivot.x,
                               offsetMin.y + wanted.sizeDelta.y * wanted.pivot.y};
    return MoveRect(object, wanted);
}

// 50 dp at 320 dpi gives 100 pixels.
float SafeAreaBottomBand::HeightPixels(float dp) {
    const float dpi = Screen::Dpi();
    return dp * (dpi > 0 ? dpi : 160) / 160;
}

bool SafeAreaBottomBand::Apply() {
    engine::GameObject& object = GetGameObject();
    Rect parent;
    PlacedRect placed = Layout::Place(object);
    if (!ParentRect(object, parent) || !placed.valid || placed.scale <= 0)
        return false;
    const Rect screen = placed.rootCanvas->RootRect();
    const Rect safe = Screen::SafeArea();
    const engine::RectTransform& t = std::as_const(object).Rect();
    engine::RectTransform wanted = t;
    // Both anchors on one point make sizeDelta the full size, independent of the parent's.
    wanted.anchorMin = {0, 0};
    wanted.anchorMax = {0, 0};
    wanted.sizeDelta = {safe.width / placed.scale, HeightPixels(heightDp) / placed.scale};
    // The safe area is in pixels: one starting 60 pixels up at scale 2 begins at 30 units, which
    // is 20 above a parent whose bottom is at 10.
    const Vec2 lowerLeft = screen.Min() + Vec2{safe.x, safe.y} * (1 / placed.scale) - parent.Min();
    wanted.anchoredPosition = {lowerLeft.x + wanted.sizeDelta.x * wanted.pivot.x,
                               lowerLeft.y + wanted.sizeDelta.y * wanted.pivot.y};
    return MoveRect(object, wanted);
}

namespace {
// The lowest bottom edge (canvas units) of the active descendants of `object`.
void LowestBelow(const engine::GameObject& object, bool& any, float& lowest) {
    for (const auto& child : object.Children()) {
        if (!child->IsActiveSelf())
            continue;
        PlacedRect placed = Layout::Place(*child);
        if (placed.valid) {
            lowest = any ? std::min(lowest, placed.rect.y) : placed.rect.y;
            any = true;
        }
        LowestBelow(*child, any, lowest);
    }
}
}  // namespace

// Runs before the controllers of its descendants, so what they move in this pass counts from the
// next ApplyAll on. Without a placed active descendant the height stays as it is.
bool FitHeightToContent::Apply() {
    engine::GameObject& object = GetGameObject();
    PlacedRect placed = Layout::Place(object);
    if (!placed.valid)
        return false;
    bool any = false;
    float lowest = 0;
    LowestBelow(object, any, lowest);
    if (!any)
        return false;
    // What hangs from the top edge moves with it, so the depth holds whatever the height.
    const float wanted = placed.rect.YMax() - lowest + padding;
    if (std::fabs(wanted - placed.rect.height) <= kTolerance)
        return false;
    // Adding the difference works with stretched anchors too, where sizeDelta is not the height
    // itself.
    object.Rect().sizeDelta.y += wanted - placed.rect.height;
    return true;
}

// Compares the elements' edges with the parent's directly, so they have to share its root canvas.
bool BottomEdgeAbove::Apply() {
    engine::GameObject& object = GetGameObject();
    Rect parent;
    if (!ParentRect(object, parent))
        return false;
    bool any = false;
    float highest = 0;
    for (auto& handle : elements) {
        engine::GameObject* element = handle.Get();
        if (!element || !element->IsActiveInHierarchy())
            continue;
        PlacedRect placed = Layout::Place(*element);
        if (!placed.valid)
            continue;
        highest = any ? std::max(highest, placed.rect.YMax()) : placed.rect.YMax();
        any = true;
    }
    const float bottom = any ? highest + spacing : parent.y + margin;
    // SetBottomOffset counts from the lower anchor. With a parent at 0, 1000 high, and anchorMin.y
    // 0.1, the anchor is at 100; a highest edge of 250 plus spacing 20 becomes an offset of 170.
    const float anchor = parent.y + parent.height * std::as_const(object).Rect().anchorMin.y;
    return SetBottomOffset(object, bottom - anchor);
}

// Moving the label moves its pivot by the same amount, so the next pass finds no shift left.
bool HangingPunctuation::Apply() {
    auto* label = GetComponent<TextMeshLabel>();
    if (!label || !label->IsActiveAndEnabled())
        return false;
    engine::GameObject& object = GetGameObject();
    Rect parent;
    PlacedRect placed = Layout::Place(object);
    if (!ParentRect(object, parent) || !placed.valid)
        return false;
    const std::u32string hanging = DecodeUtf8(characters);
    const auto& chars = label->Characters();
    // The first line's extent without the white space and hanging characters at its end.
    float left = 0, right = 0;
    bool any = false;
    for (const CharacterInfo& c : chars) {
        if (c.line != 0)
            break;
        if (!any) {
            left = c.box.x;
            right = c.box.x;
            any = true;
        }
        const bool hangs = c.codePoint == U' ' || hanging.find(c.codePoint) != std::u32string::npos;
        // Only a character that doesn't hang extends the line, so a dot between letters still
        // counts once a letter follows it. Letters from 0 to 80 with dots up to 95 are centred on
        // 40.
        if (!hangs)
            right = c.box.XMax();
    }
    if (!any)
        return false;
    // Character boxes are relative to the pivot, hence the sum. With the parent's centre at 540,
    // the pivot at 480 and the text's middle at 40, the shift is 20.
    const float shift = parent.Center().x - (placed.pivotPoint.x + (left + right) / 2);
    if (std::fabs(shift) <= 0.5f)
        return false;
    object.Rect().anchoredPosition.x += shift;
    return true;
}

}  // namespace ui

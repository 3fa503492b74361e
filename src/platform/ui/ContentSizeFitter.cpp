/*
 * Keeps handles to the enabled fitters and resizes their rectangles to their text when ApplyAll
 * runs. Apply measures the text, turns the wanted size into a sizeDelta against the parent's
 * placed rectangle and writes it only if it differs. The result tells the caller whether a
 * rectangle changed.
 */
#include "platform/ui/ContentSizeFitter.h"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Layout.h"
#include "platform/ui/TextBase.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(ContentSizeFitter);

namespace {
std::vector<engine::Handle<ContentSizeFitter>>& Enabled() {
    static std::vector<engine::Handle<ContentSizeFitter>> fitters;
    return fitters;
}
}  // namespace

void ContentSizeFitter::OnEnable() {
    Enabled().emplace_back(this);
}

void ContentSizeFitter::OnDisable() {
    std::erase_if(Enabled(),
                  [this](const engine::Handle<ContentSizeFitter>& h) { return h.Get() == this; });
}

bool ContentSizeFitter::Apply() {
    auto* text = GetComponent<TextBase>();
    if (!text || !text->IsActiveAndEnabled())
        return false;
    engine::GameObject& object = GetGameObject();
    const engine::RectTransform& t = std::as_const(object).Rect();
    Rect parent;
    if (object.Parent()) {
        PlacedRect p = Layout::Place(*object.Parent());
        if (p.valid)
            parent = p.rect;
    }
    bool changed = false;
    // Written only when it moves: taking the rectangle for writing counts as a change.
    auto fit = [&](float wanted, float parentSpan, float anchorMin, float anchorMax,
                   float Vec2::*axis) {
        // sizeDelta is what the size adds to the span between the anchors: 300 units wanted in a
        // parent 400 wide with anchors 0 and 0.5 gives 300 - 200 = 100.
        float delta = wanted - parentSpan * (anchorMax - anchorMin);
        if (std::fabs(delta - t.sizeDelta.*axis) > 0.01f) {
            object.Rect().sizeDelta.*axis = delta;
            changed = true;
        }
    };
    // Lays the text out first when it is dirty.
    float height = text->PreferredHeight();
    if (horizontalFit == FitMode::PreferredSize) {
        // Read after PreferredHeight, which brings the layout up to date, so that call is needed
        // even when only the width is fitted.
        fit(text->CachedTextGenerator().PreferredWidth(), parent.width, t.anchorMin.x,
            t.anchorMax.x, &Vec2::x);
    }
    if (verticalFit == FitMode::PreferredSize) {
        fit(height, parent.height, t.anchorMin.y, t.anchorMax.y, &Vec2::y);
    }
    if (changed)
        text->SetVerticesDirty();
    return changed;
}

bool ContentSizeFitter::ApplyAll() {
    // Loops over a copy, since a fitter enabled or disabled meanwhile would change the list.
    auto fitters = Enabled();
    bool changed = false;
    for (auto& handle : fitters) {
        if (ContentSizeFitter* f = handle.Get())
            changed = f->Apply() || changed;
    }
    return changed;
}

}  // namespace ui

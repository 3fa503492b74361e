#include "platform/ui/ContentSizeFitter.h"

#include <cmath>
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
    engine::RectTransform& t = object.Rect();
    Rect parent;
    if (object.Parent()) {
        PlacedRect p = Layout::Place(*object.Parent());
        if (p.valid)
            parent = p.rect;
    }
    bool changed = false;
    auto fit = [&](float wanted, float parentSpan, float anchorMin, float anchorMax,
                   float& sizeDelta) {
        float delta = wanted - parentSpan * (anchorMax - anchorMin);
        if (std::fabs(delta - sizeDelta) > 0.01f) {
            sizeDelta = delta;
            changed = true;
        }
    };
    // Lays the text out first when it is dirty.
    float height = text->PreferredHeight();
    if (horizontalFit == FitMode::PreferredSize) {
        fit(text->CachedTextGenerator().PreferredWidth(), parent.width, t.anchorMin.x,
            t.anchorMax.x, t.sizeDelta.x);
    }
    if (verticalFit == FitMode::PreferredSize) {
        fit(height, parent.height, t.anchorMin.y, t.anchorMax.y, t.sizeDelta.y);
    }
    if (changed)
        text->SetVerticesDirty();
    return changed;
}

bool ContentSizeFitter::ApplyAll() {
    auto fitters = Enabled();
    bool changed = false;
    for (auto& handle : fitters) {
        if (ContentSizeFitter* f = handle.Get())
            changed = f->Apply() || changed;
    }
    return changed;
}

}  // namespace ui

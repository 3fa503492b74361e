/*
 * Sizes, places and fades a scroll bar from the placed rectangles of a ScrollView's viewport and
 * content. Each OnUpdate compares the content's bottom edge with the one kept from the last
 * completed measurement to detect movement, writes the bar's rectangle if it differs, then steps
 * the graphic's alpha towards its target.
 */
#include "platform/ui/ScrollIndicator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(ScrollIndicator);

namespace {
constexpr float kTolerance = 0.01f;  // canvas units; smaller moves are rounding
}

void ScrollIndicator::OnUpdate() {
    ScrollView* view = scrollView.Get();
    auto* graphic = GetComponent<Graphic>();
    if (!view || !view->Content() || !graphic)
        return;
    const PlacedRect viewport = Layout::Place(*view->Viewport());
    const PlacedRect content = Layout::Place(*view->Content());
    if (!viewport.valid || !content.valid)
        return;
    const Rect& v = viewport.rect;
    const Rect& c = content.rect;
    const double now = engine::Time::Now();
    // The first measurement has nothing to compare with, so it doesn't count as movement.
    if (m_seen && std::fabs(c.y - m_lastContentY) > kTolerance)
        m_lastMove = now;
    m_seen = true;
    m_lastContentY = c.y;

    const bool scrolls = c.height > v.height + kTolerance;
    // With y pointing up, content that continues below has its bottom edge under the viewport's.
    const bool moreBelow = c.y < v.y - kTolerance;
    m_showing = scrolls && (moreBelow || now - m_lastMove < holdSeconds);

    if (scrolls) {
        // A 400-unit viewport over 1600 units of content gives 400 * 400 / 1600 = 100, a quarter
        // of the height, as a quarter is in view.
        const float length = std::clamp(v.height * v.height / c.height, minLength, v.height);
        const float hidden = c.height - v.height;
        // 0 with the top of the content in view, 1 with its bottom.
        const float down = std::clamp((c.YMax() - v.YMax()) / hidden, 0.0f, 1.0f);
        engine::GameObject& object = GetGameObject();
        const engine::RectTransform& t = std::as_const(object).Rect();
        engine::RectTransform wanted = t;
        wanted.anchorMin = wanted.anchorMax = wanted.pivot = {1, 1};
        wanted.sizeDelta = {width, length};
        wanted.anchoredPosition = {-margin, -down * (v.height - length)};
        auto near = [](Vec2 a, Vec2 b) {
            return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance;
        };
        // The rectangle was read through the const overload; the mutable Rect() is called only for
        // a real difference.
        if (!near(t.anchorMin, wanted.anchorMin) || !near(t.anchorMax, wanted.anchorMax) ||
            !near(t.pivot, wanted.pivot) || !near(t.sizeDelta, wanted.sizeDelta) ||
            !near(t.anchoredPosition, wanted.anchoredPosition)) {
            object.Rect() = wanted;
        }
    }

    const float target = m_showing ? shownAlpha : 0;
    const float alpha = graphic->GetAlpha();
    if (alpha == target)
        return;
    // A full fade takes fadeSeconds: 0.6 * 0.05 / 0.25 changes alpha by 0.12 in a 0.05 s frame.
    // Zero or less jumps straight to the target.
    const float step =
        fadeSeconds > 0 ? shownAlpha * engine::Time::DeltaTime() / fadeSeconds : shownAlpha;
    graphic->SetAlpha(alpha < target ? std::min(target, alpha + step)
                                     : std::max(target, alpha - step));
}

}  // namespace ui

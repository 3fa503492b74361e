#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace ui {

// Components that place their own rectangle from what lies around it. The layout pass applies
// them before it walks the frame, parents before children; each writes its rectangle only when
// the result differs, so an idle frame changes nothing.
class LayoutController : public engine::Component {
public:
    // Applies every enabled controller; true when a rectangle moved.
    static bool ApplyAll();

protected:
    // Places the rectangle now; true when it changed.
    virtual bool Apply() = 0;
    void OnEnable() override;
    void OnDisable() override;
};

// Marks an element that lies along the screen's bottom edge above the app's own layers, as an ad
// banner does. Content with a BottomBarInset keeps out from under it while it is shown.
class BottomBar : public engine::Component {
    ENGINE_COMPONENT(BottomBar)

public:
    // How far up the screen, in pixels, the shown bars reach; 0 without one.
    static float CoveredHeight();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Raises its rectangle's bottom edge above every shown BottomBar, and lowers it back when they
// go: the content above stays reachable.
class BottomBarInset : public LayoutController {
    ENGINE_COMPONENT(BottomBarInset)

protected:
    bool Apply() override;

private:
    float m_raised = 0;  // canvas units added to the bottom edge by the last Apply
};

// Covers the whole screen whatever its parent's rectangle: a popup's dim inside the safe area
// still darkens what lies outside it.
class FillScreen : public LayoutController {
    ENGINE_COMPONENT(FillScreen)

protected:
    bool Apply() override;
};

// Lies along the bottom of the screen's safe area, across its width, `heightDp` density-
// independent pixels high (heightDp x dpi / 160 screen pixels): where a standard ad banner
// goes, clear of the system's navigation bar, and as high on a tablet as on a phone. It follows
// a change of the screen or its safe area at the next layout pass.
class SafeAreaBottomBand : public LayoutController {
    ENGINE_COMPONENT(SafeAreaBottomBand)

public:
    // Screen pixels high at the screen's density (a density of 0 or less counts as 160).
    static float HeightPixels(float heightDp);

    void Reflect(engine::FieldVisitor& v) override { v.Field("heightDp", heightDp); }

protected:
    bool Apply() override;

private:
    float heightDp = 50;
};

// Sizes its height to what hangs from its top edge: down to the lowest bottom edge of its active
// descendants, plus `padding`. A popup whose text is sized to its content ends under its last
// control, with no empty band whatever the language.
class FitHeightToContent : public LayoutController {
    ENGINE_COMPONENT(FitHeightToContent)

public:
    void Reflect(engine::FieldVisitor& v) override { v.Field("padding", padding); }

protected:
    bool Apply() override;

private:
    float padding = 0;
};

// Keeps its bottom edge `spacing` above the highest of `elements` that is active, or `margin`
// above its parent's bottom when none is: a list that ends above buttons grows into their room
// once they are gone.
class BottomEdgeAbove : public LayoutController {
    ENGINE_COMPONENT(BottomEdgeAbove)

public:
    void Reflect(engine::FieldVisitor& v) override {
        v.Field("elements", elements);
        v.Field("spacing", spacing);
        v.Field("margin", margin);
    }

protected:
    bool Apply() override;

private:
    std::vector<engine::Handle<engine::GameObject>> elements;
    float spacing = 0;
    float margin = 0;
};

// On a text-mesh label aligned to the left: moves the label sideways so that its first line is
// centred in the parent without its trailing `characters`, which hang to the right. A caption
// whose dots count up stays where it is.
class HangingPunctuation : public LayoutController {
    ENGINE_COMPONENT(HangingPunctuation)

public:
    void Reflect(engine::FieldVisitor& v) override { v.Field("characters", characters); }

protected:
    bool Apply() override;

private:
    std::string characters = ".\u2026";
};

}  // namespace ui

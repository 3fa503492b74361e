#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/ScrollView.h"

namespace ui {

// A thin bar along the right edge of a scroll view's viewport (its parent) that shows how much
// of the content is in view and where: it shows while the content moves and while more of it
// lies below, and fades out otherwise; content that fits never shows it. It sits on a graphic
// whose alpha it drives (the graphic's colour gives the rest), and places its own rectangle.
class ScrollIndicator : public engine::Component {
    ENGINE_COMPONENT(ScrollIndicator)

public:
    void Reflect(engine::FieldVisitor& v) override {
        v.Field("scrollView", scrollView);
        v.Field("width", width);
        v.Field("margin", margin);
        v.Field("minLength", minLength);
        v.Field("shownAlpha", shownAlpha);
        v.Field("holdSeconds", holdSeconds);
        v.Field("fadeSeconds", fadeSeconds);
    }

    // Whether it is showing or fading in, as opposed to gone or fading out.
    bool IsShowing() const { return m_showing; }

protected:
    void OnUpdate() override;

private:
    engine::Handle<ScrollView> scrollView;
    float width = 8;       // canvas units
    float margin = 6;      // from the viewport's right edge
    float minLength = 48;  // the bar never gets shorter than this
    float shownAlpha = 0.6f;
    float holdSeconds = 0.8f;  // it stays this long after the content stops
    float fadeSeconds = 0.25f;

    bool m_showing = false;
    bool m_seen = false;  // whether m_lastContentY holds a position yet
    float m_lastContentY = 0;
    double m_lastMove = -1e9;
};

}  // namespace ui

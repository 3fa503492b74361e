#pragma once

#include <array>
#include <string_view>

#include "platform/engine/Component.h"

namespace ui {

enum class FitMode { Unconstrained, PreferredSize };
constexpr std::array<std::string_view, 2> EnumNames(FitMode) {
    return {"unconstrained", "preferredSize"};
}

// Sizes its rectangle to the text label on the same object: the height the text needs at the
// rectangle's width (vertical fit), or the width of its longest line (horizontal fit). Applied in
// the layout pass, after the label's mesh pass; a scroll view's content carries one.
class ContentSizeFitter : public engine::Component {
    ENGINE_COMPONENT(ContentSizeFitter)

public:
    // Sizes the rectangle now; true when it changed.
    bool Apply();
    // Runs every enabled fitter; the layout pass calls it.
    static bool ApplyAll();

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("horizontalFit", horizontalFit);
        v.Field("verticalFit", verticalFit);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::PreferredSize;
};

}  // namespace ui

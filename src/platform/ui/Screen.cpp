/*
 * Holds the drawing surface's size, density and optional safe area in one static state that the
 * setters write and the getters read; the letterbox calculation uses none of it.
 */
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ui {

namespace {
struct State {
    int width = 1080;
    int height = 1920;
    float dpi = 160;
    std::optional<Rect> safeArea;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

int Screen::Width() {
    return S().width;
}
int Screen::Height() {
    return S().height;
}
float Screen::Dpi() {
    return S().dpi;
}

Rect Screen::SafeArea() {
    Rect full{0, 0, static_cast<float>(S().width), static_cast<float>(S().height)};
    if (!S().safeArea)
        return full;
    // Cut on reading, not on storing, so it follows a later change of the screen size.
    return S().safeArea->Intersect(full);
}

void Screen::Set(int width, int height, float dpi) {
    // Sizes below one become 1, so neither side is zero or negative.
    S().width = width > 0 ? width : 1;
    S().height = height > 0 ? height : 1;
    S().dpi = dpi;
}

void Screen::SetSafeArea(const Rect& safeArea) {
    S().safeArea = safeArea;
}
void Screen::ResetSafeArea() {
    S().safeArea.reset();
}

Rect Screen::Letterbox(int outputWidth, int outputHeight, int shapeWidth, int shapeHeight) {
    const int ow = std::max(outputWidth, 1), oh = std::max(outputHeight, 1);
    if (shapeWidth <= 0 || shapeHeight <= 0)
        return {0, 0, static_cast<float>(ow), static_cast<float>(oh)};
    // Compared in integers, so an output of exactly the shape is used whole.
    const long long wide = static_cast<long long>(ow) * shapeHeight;
    const long long tall = static_cast<long long>(oh) * shapeWidth;
    int w = ow, h = oh;
    if (wide > tall) {
        // A 1080 x 1920 shape in a 1920 x 1080 output: 1080 * 1080 / 1920 = 607.5 rounds to 608
        // wide, placed at x = (1920 - 608) / 2 = 656.
        w = static_cast<int>(std::lround(static_cast<double>(oh) * shapeWidth / shapeHeight));
    } else if (wide < tall) {
        h = static_cast<int>(std::lround(static_cast<double>(ow) * shapeHeight / shapeWidth));
    }
    // A very thin shape can round to 0; keep at least one pixel.
    w = std::clamp(w, 1, ow);
    h = std::clamp(h, 1, oh);
    return {static_cast<float>((ow - w) / 2), static_cast<float>((oh - h) / 2),
            static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace ui

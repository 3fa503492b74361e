#include "platform/ui/Screen.h"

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
    return S().safeArea->Intersect(full);
}

void Screen::Set(int width, int height, float dpi) {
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

}  // namespace ui

/*
 * One shared State, created on first use, holds the last reported pointer; SetPointer overwrites
 * it and the getters read it.
 */
#include "platform/ui/Input.h"

namespace ui {

namespace {
struct State {
    Vec2 position;
    bool down = false;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

Vec2 Input::MousePosition() {
    return S().position;
}
bool Input::IsPointerDown() {
    return S().down;
}

void Input::SetPointer(Vec2 position, bool down) {
    S().position = position;
    S().down = down;
}

}  // namespace ui

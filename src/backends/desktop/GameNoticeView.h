#pragma once

// What the game stand-in shows in a window after it was handed an add-on: a card along the top
// of the screen with the outcome ("<names> imported into the game", or why not), as the
// game shows its user. It takes no input, so the app beneath stays usable, and goes by itself
// after a few seconds of game time; a newer notice replaces it. Main thread only.

#include <string>

namespace desktop {

struct GameNotice;

class GameNoticeView {
public:
    static constexpr float kShowSeconds = 4.0f;

    // Needs a running engine; without one it does nothing.
    static void Show(const GameNotice& notice);
    // The shown card's object path, or empty when none is up.
    static std::string ShownPath();
};

}  // namespace desktop

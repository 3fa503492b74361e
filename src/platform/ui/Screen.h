#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

// The screen the app draws on, in pixels. The safe area is the part that no notch, rounded corner
// or system bar covers; its origin is the screen's lower-left corner.
class Screen {
public:
    static int Width();
    static int Height();
    static float Dpi();
    static Rect SafeArea();

    // A safe area reaching outside the screen is cut to it; without one, the whole screen is safe.
    static void Set(int width, int height, float dpi);
    static void SetSafeArea(const Rect& safeArea);
    static void ResetSafeArea();

    // Where a screen of the shape `shapeWidth` x `shapeHeight` goes in an output of another size:
    // the largest rectangle of that shape, centred, in whole pixels (origin lower-left). A
    // phone's portrait screen in a wide desktop window gets bars beside it.
    static Rect Letterbox(int outputWidth, int outputHeight, int shapeWidth, int shapeHeight);
};

}  // namespace ui

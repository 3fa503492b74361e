#pragma once

#include <string>

namespace engine {
class GameObject;
}

namespace ui {

class Image;

// Controls as the UI kit makes them at run time.
class DefaultControls {
public:
    // An image object under `parent`: anchors and pivot at the centre, 100 × 100 units, anchored
    // position (0, 0), white, without a sprite.
    static Image& CreateImage(engine::GameObject& parent, std::string name = "Image");
};

}  // namespace ui

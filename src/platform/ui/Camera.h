#pragma once

#include "platform/engine/Changes.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Geometry.h"

namespace ui {

// The view the UI is seen through. UI canvases fill the screen, so a camera maps screen pixels to
// world units one to one; it also gives the colour behind everything.
class Camera : public engine::Component {
    ENGINE_COMPONENT(Camera)

public:
    // The first enabled camera marked main, or null.
    static Camera* Main();

    Color BackgroundColor() const { return backgroundColor; }
    void SetBackgroundColor(Color c) {
        engine::Changes::Note();
        backgroundColor = c;
    }
    bool IsMain() const { return isMain; }

    Vec3 ScreenToWorldPoint(Vec3 screen) const { return screen; }
    Vec3 WorldToScreenPoint(Vec3 world) const { return world; }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("main", isMain);
        v.Field("backgroundColor", backgroundColor);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool isMain = true;
    Color backgroundColor{0.1f, 0.1f, 0.12f, 1};
};

}  // namespace ui

#pragma once

// What tests of the app's own scene look up in it: the window manager's screen groups, the
// objects the scene's reference fields point at, and what a person sees on top.

#include <gtest/gtest.h>

#include <string>

#include "app/SceneLook.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/script/Script.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiFrame.h"

namespace testsupport {

// The window manager's twelve screen groups by field name, as the product's layout checks know
// them: the content screens, then the overlays that go over them.
using look::kContentScreens;
using look::kOverlayScreens;
using look::kScreenGroups;

// The object a reference field of a scene component points at, through the script's paths; a
// failure of the test when there is none.
inline engine::GameObject* SceneRef(const engine::Scene& scene, const std::string& path) {
    std::string error;
    engine::GameObject* object = engine::ResolveScriptPath(scene, path, error);
    EXPECT_NE(object, nullptr) << error;
    return object;
}

// Whether the object's centre lies on the screen.
inline bool InView(const engine::GameObject& object) {
    ui::Vec2 centre;
    return ui::Layout::ScreenCenter(object, centre) && centre.x >= 0 && centre.y >= 0 &&
           centre.x < ui::Screen::Width() && centre.y < ui::Screen::Height();
}

// Whether `object`, another than `below`, fully seen and in view, is drawn over `below`.
inline bool SeenOver(const engine::Scene& scene, const engine::GameObject& object,
                     const engine::GameObject& below) {
    if (&object == &below || !object.IsActiveInHierarchy() ||
        ui::UiFrameBuilder::EffectiveAlpha(object) < 1 || !InView(object))
        return false;
    const engine::GameObject* pair[] = {&object, &below};
    return ui::UiFrameBuilder::Topmost(scene, pair) == &object;
}

}  // namespace testsupport

// The script commands that drive and inspect the UI: tap, expect-visible, expect-hidden and
// screenshot. They go through the same hit test and drawing as a user and a window would.

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/script/Script.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UiFrame.h"
#include "platform/ui/UiRuntime.h"

namespace ui {

namespace {

engine::GameObject* Resolve(const engine::ScriptLine& line, std::string& error) {
    if (!engine::Engine::HasCurrent()) {
        error = "no scene is running";
        return nullptr;
    }
    return engine::ResolveScriptPath(engine::Engine::Current().GetScene(), line.rest, error);
}

bool IsVisible(const engine::GameObject& object) {
    return object.IsActiveInHierarchy() && UiFrameBuilder::EffectiveAlpha(object) > 0;
}

engine::ScriptStep ExpectVisibility(const engine::ScriptLine& line, bool wanted) {
    std::string error;
    engine::GameObject* object = Resolve(line, error);
    if (!object)
        return engine::ScriptStep::Failure(line.command + ": " + error);
    if (IsVisible(*object) == wanted)
        return engine::ScriptStep::Next();
    std::string why;
    if (!object->IsActiveInHierarchy()) {
        why = "it is inactive";
    } else {
        why = "its alpha is " + std::to_string(UiFrameBuilder::EffectiveAlpha(*object));
    }
    return engine::ScriptStep::Failure(line.command + ": '" + object->Path() + "' is " +
                                       (wanted ? "not visible" : "visible") + " (" + why + ")");
}

bool Register() {
    engine::ScriptCommands::Register("tap", [](const engine::ScriptLine& line) {
        std::string error;
        engine::GameObject* object = Resolve(line, error);
        if (!object)
            return engine::ScriptStep::Failure("tap: " + error);
        UiRuntime* runtime = UiRuntime::Current();
        if (!runtime)
            return engine::ScriptStep::Failure("tap: this run has no UI");
        Vec2 point;
        if (!Layout::ScreenCenter(*object, point)) {
            return engine::ScriptStep::Failure("tap: '" + object->Path() +
                                               "' is not under a canvas");
        }
        runtime->Events().Tap(point);
        return engine::ScriptStep::Next();
    });
    engine::ScriptCommands::Register("expect-visible", [](const engine::ScriptLine& line) {
        return ExpectVisibility(line, true);
    });
    engine::ScriptCommands::Register("expect-hidden", [](const engine::ScriptLine& line) {
        return ExpectVisibility(line, false);
    });
    engine::ScriptCommands::Register("screenshot", [](const engine::ScriptLine& line) {
        if (line.rest.empty())
            return engine::ScriptStep::Failure("screenshot: a file name is missing");
        UiRuntime* runtime = UiRuntime::Current();
        if (!runtime)
            return engine::ScriptStep::Failure("screenshot: this run has no UI");
        std::string error;
        if (!runtime->Screenshot(line.rest, error))
            return engine::ScriptStep::Failure(error);
        return engine::ScriptStep::Next();
    });
    return true;
}

[[maybe_unused]] const bool s_registered = Register();

}  // namespace

}  // namespace ui

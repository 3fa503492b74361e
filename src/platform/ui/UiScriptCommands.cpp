// The script commands that drive and inspect the UI: tap, back, resize, expect-visible,
// expect-hidden, expect-input, expect-no-input and screenshot. They go through the same hit
// test, input and drawing as a user and a window would.

#include <charconv>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/script/Script.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UiFrame.h"
#include "platform/ui/UiRuntime.h"

namespace ui {

namespace {

// Null means failure. The reason in `error` carries no command name, so each caller puts its own
// in front.
engine::GameObject* Resolve(const engine::ScriptLine& line, std::string& error) {
    // Tested before Engine::Current() is touched, so a line run without a scene ends as a script
    // failure with a message.
    if (!engine::Engine::HasCurrent()) {
        error = "no scene is running";
        return nullptr;
    }
    return engine::ResolveScriptPath(engine::Engine::Current().GetScene(), line.rest, error);
}

// Any effective alpha above zero counts, however faint. Position and size are not asked about
// here.
bool IsVisible(const engine::GameObject& object) {
    return object.IsActiveInHierarchy() && UiFrameBuilder::EffectiveAlpha(object) > 0;
}

// Looks once, in this step, and does not wait for the state to come about. A path that does not
// resolve fails for both values of `wanted`, so expect-hidden also needs its object to exist.
engine::ScriptStep ExpectVisibility(const engine::ScriptLine& line, bool wanted) {
    std::string error;
    engine::GameObject* object = Resolve(line, error);
    if (!object)
        return engine::ScriptStep::Failure(line.command + ": " + error);
    if (IsVisible(*object) == wanted)
        return engine::ScriptStep::Next();
    // The reason follows IsVisible's two tests in the same order: an inactive object is reported
    // as inactive even if its alpha is zero too. When expect-hidden fails the object is active, so
    // the message then gives the alpha.
    std::string why;
    if (!object->IsActiveInHierarchy()) {
        why = "it is inactive";
    } else {
        why = "its alpha is " + std::to_string(UiFrameBuilder::EffectiveAlpha(*object));
    }
    return engine::ScriptStep::Failure(line.command + ": '" + object->Path() + "' is " +
                                       (wanted ? "not visible" : "visible") + " (" + why + ")");
}

// Same shape as ExpectVisibility, but the answer comes from the runtime's event system, the one
// the tap command sends its taps to. The path is resolved first, so a wrong path is reported ahead
// of an absent UI.
engine::ScriptStep ExpectInput(const engine::ScriptLine& line, bool wanted) {
    std::string error;
    engine::GameObject* object = Resolve(line, error);
    if (!object)
        return engine::ScriptStep::Failure(line.command + ": " + error);
    UiRuntime* runtime = UiRuntime::Current();
    if (!runtime)
        return engine::ScriptStep::Failure(line.command + ": this run has no UI");
    if (runtime->Events().TakesInput(*object) == wanted)
        return engine::ScriptStep::Next();
    return engine::ScriptStep::Failure(
        line.command + ": '" + object->Path() + "' " +
        (wanted ? "takes no input: no tap reaches it" : "takes input: a tap reaches it"));
}

// "WxH", each side from 16 to 8192 pixels.
bool ParseSize(std::string_view text, int& width, int& height) {
    // For "800x600" the first parse stops at the 'x' with width 800 and the second must end
    // exactly at the end of the text. The outputs may already be written when this returns false.
    const char* end = text.data() + text.size();
    auto [x, ec] = std::from_chars(text.data(), end, width);
    // `x == end` has to come before `*x`: for "800" the parse stops at the end of the view, where
    // nothing may be read.
    if (ec != std::errc() || x == end || (*x != 'x' && *x != 'X'))
        return false;
    // For "800x" this range is empty, which from_chars reports as an error.
    auto [last, ec2] = std::from_chars(x + 1, end, height);
    constexpr int kMin = 16, kMax = 8192;
    // `last == end` turns down trailing text such as "800x600px". from_chars accepts a minus sign,
    // so negative sides are caught by the lower bound.
    return ec2 == std::errc() && last == end && width >= kMin && width <= kMax && height >= kMin &&
           height <= kMax;
}

bool Register() {
    engine::ScriptCommands::Register("tap", [](const engine::ScriptLine& line) {
        std::string error;
        // Nothing is changed before the frame check below, so the step can start again from the
        // top in a later frame, with the object and the runtime looked up afresh.
        engine::GameObject* object = Resolve(line, error);
        if (!object)
            return engine::ScriptStep::Failure("tap: " + error);
        UiRuntime* runtime = UiRuntime::Current();
        if (!runtime)
            return engine::ScriptStep::Failure("tap: this run has no UI");
        // A person's taps come in frames of their own: one in the frame of an earlier tap could
        // be dropped for landing on what that tap revealed.
        if (runtime->Events().DeliveredThisFrame())
            return engine::ScriptStep::NextFrameAgain();
        // The tap goes to the centre of the object as it is laid out now.
        Vec2 point;
        if (!Layout::ScreenCenter(*object, point)) {
            return engine::ScriptStep::Failure("tap: '" + object->Path() +
                                               "' is not under a canvas");
        }
        // Only the point is passed on, not the object, and the step succeeds whatever the tap
        // hits. A script that cares can use expect-input first.
        runtime->Events().Tap(point);
        return engine::ScriptStep::Next();
    });
    engine::ScriptCommands::Register("back", [](const engine::ScriptLine& line) {
        if (!line.rest.empty())
            return engine::ScriptStep::Failure("back: takes no argument");
        UiRuntime* runtime = UiRuntime::Current();
        if (!runtime)
            return engine::ScriptStep::Failure("back: this run has no UI");
        // Back keeps to the same rule as tap: it waits for a frame in which no other input was
        // delivered.
        if (runtime->Events().DeliveredThisFrame())
            return engine::ScriptStep::NextFrameAgain();
        runtime->Events().Back();
        return engine::ScriptStep::Next();
    });
    engine::ScriptCommands::Register("resize", [](const engine::ScriptLine& line) {
        int width = 0, height = 0;
        // The size is checked before the runtime is looked up, so a malformed one is reported even
        // in a run without a UI.
        if (!ParseSize(line.rest, width, height)) {
            return engine::ScriptStep::Failure(
                "resize: expected WIDTHxHEIGHT, each from 16 to 8192, got '" + line.rest + "'");
        }
        UiRuntime* runtime = UiRuntime::Current();
        if (!runtime)
            return engine::ScriptStep::Failure("resize: this run has no UI");
        std::string error;
        if (!runtime->Resize(width, height, error))
            return engine::ScriptStep::Failure("resize: " + error);
        return engine::ScriptStep::Next();
    });
    engine::ScriptCommands::Register(
        "expect-input", [](const engine::ScriptLine& line) { return ExpectInput(line, true); });
    engine::ScriptCommands::Register(
        "expect-no-input", [](const engine::ScriptLine& line) { return ExpectInput(line, false); });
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
        // A screenshot that fails ends as an OutputFailure, unlike the plain Failure for a missing
        // name or an absent UI.
        if (!runtime->Screenshot(line.rest, error))
            return engine::ScriptStep::OutputFailure(error);
        return engine::ScriptStep::Next();
    });
    // The value says nothing about success; it exists so that a constant can be initialised by the
    // call.
    return true;
}

// Initialising this constant is what runs Register(). The order against globals in other source
// files is not fixed, so ScriptCommands::Register must work that early. In a static library the
// linker must also keep this object file, or the commands are absent.
[[maybe_unused]] const bool s_registered = Register();

}  // namespace

}  // namespace ui

// Pointer hit tests and clicks, through scenes as the app's are built.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "UiTestSupport.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/script/Script.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/ScrollView.h"

namespace {

using ui::Vec2;

// Remembers what the last click told it.
class ClickProbe : public engine::Component, public ui::PointerClickHandler {
    // Together with the registration below, this lets the scene JSON name the probe as a component
    // type.
    ENGINE_COMPONENT(ClickProbe)
public:
    int clicks = 0;
    ui::PointerEventData last;
    void OnPointerClick(const ui::PointerEventData& e) override {
        ++clicks;
        // Keeps a copy, so a test can look at the event after its dispatch has ended.
        last = e;
    }
};
ENGINE_REGISTER_COMPONENT(ClickProbe);

// Counts the back actions it gets.
class BackProbe : public engine::Component, public ui::BackHandler {
    ENGINE_COMPONENT(BackProbe)
public:
    int backs = 0;
    // What OnBack answers: true ends the back here, false lets it go on to the next handler. The
    // call is counted either way.
    bool uses = false;
    bool OnBack() override {
        ++backs;
        return uses;
    }
};
ENGINE_REGISTER_COMPONENT(BackProbe);

// A bare JSON member without braces, meant to be spliced into an object. It stretches the element
// over its whole parent, so elements that use it overlap and the tests can ask which one is on
// top.
const std::string kFull =
    R"("rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]})";

// Builds the JSON of one element with an Image, which takes the hits, and a Button, which takes
// the clicks. The rect has to be a complete member such as kFull. The extra text lands inside the
// components array right after the Button, so it must begin with a comma.
std::string ButtonAt(const std::string& name, const std::string& rect,
                     const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", )" + rect +
           R"(, "components": [{"type": "Image"}, {"type": "Button"})" + extra + "]}";
}

struct HitTest : uitest::UiFixture {
    // Clicks by element path. A path gets its entry with its first click, so comparing the whole
    // map also proves that nothing else was clicked. Reading a path with [] adds a zero entry, so
    // such whole-map checks have to come before reads of paths that were not clicked.
    std::map<std::string, int> clicks;
    void Count(const std::string& path) {
        // The path is captured by value because the listener outlives this call.
        Get<ui::Button>(path).AddListener([this, path] { ++clicks[path]; });
    }
    // A person's taps land in frames of their own.
    void Tap(Vec2 p) {
        // The frame after the tap matters: a second tap in the same frame is refused when it would
        // land on something the first one revealed.
        runtime->Events().Tap(p);
        engine.RunFrame();
    }
    // The middle of the 1000 x 2000 screen, covered by every element that uses kFull directly
    // under a canvas.
    const Vec2 center{500, 1000};
};

TEST_F(HitTest, LaterSiblingsAreOnTop) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [)" +
         ButtonAt("Back", kFull) + "," + ButtonAt("Front", kFull) + "]}]");
    Count("UI/Back");
    Count("UI/Front");
    Tap(center);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"UI/Front", 1}}));
}

TEST_F(HitTest, HigherSortingOrderIsOnTopWhateverTheSceneOrder) {
    // Low leaves its sorting order at the default, which lies between the 5 that High starts with
    // and the -1 it gets later. High comes first in the scene, so scene order alone would put it
    // beneath.
    Load(
        R"([{"name": "High", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [)" +
        ButtonAt("B", kFull) +
        R"(]}, {"name": "Low", "components": [{"type": "Canvas"}], "children": [)" +
        ButtonAt("B", kFull) + "]}]");
    Count("High/B");
    Count("Low/B");
    Tap(center);
    EXPECT_EQ(clicks["High/B"], 1);
    EXPECT_EQ(clicks["Low/B"], 0);
    // The loading popup's way of going under: a lower order sends it below.
    Get<ui::Canvas>("High").SetSortingOrder(-1);
    Tap(center);
    EXPECT_EQ(clicks["High/B"], 1);
    EXPECT_EQ(clicks["Low/B"], 1);
}

TEST_F(HitTest, NestedCanvasIsALayerOfItsOwn) {
    // Popup comes before Later, so by sibling order it would lie beneath. Its own canvas with
    // order 9 lifts it and its button above the rest of the parent canvas.
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Popup", )" +
         kFull + R"(, "components": [{"type": "Canvas", "sortingOrder": 9}], "children": [)" +
         ButtonAt("B", kFull) + "]}," + ButtonAt("Later", kFull) + "]}]");
    Count("UI/Popup/B");
    Count("UI/Later");
    Tap(center);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"UI/Popup/B", 1}}));
}

TEST_F(HitTest, ScreenGroupWithoutInputRemovesItsWholeSubtree) {
    // Deep sits two levels below the group, with a plain panel between them, so the test fails if
    // the group's setting reaches just its direct children. The tap then has to fall through to
    // Back, not get lost.
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [)" +
         ButtonAt("Back", kFull) + R"(, {"name": "Screen", )" + kFull +
         R"(, "components": [{"type": "ScreenGroup", "blocksInput": false}],
             "children": [{"name": "Panel", )" +
         kFull + R"(, "children": [)" + ButtonAt("Deep", kFull) + "]}]}]}]");
    Count("UI/Back");
    Count("UI/Screen/Panel/Deep");
    Tap(center);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"UI/Back", 1}}));
    Get<ui::ScreenGroup>("UI/Screen").SetBlocksInput(true);
    Tap(center);
    EXPECT_EQ(clicks["UI/Screen/Panel/Deep"], 1);
}

TEST_F(HitTest, AlphaAloneChangesNothing) {
    // Sets alpha to 0 first on the group and then on the image itself. The invisible button still
    // takes the tap both times and still shields Back; blocksInput is what lets taps through.
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [)" +
         ButtonAt("Back", kFull) + R"(, {"name": "Screen", )" + kFull +
         R"(, "components": [{"type": "ScreenGroup", "alpha": 0}], "children": [)" +
         ButtonAt("Hidden", kFull) + "]}]}]");
    Count("UI/Back");
    Count("UI/Screen/Hidden");
    Tap(center);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"UI/Screen/Hidden", 1}}));
    Get<ui::Image>("UI/Screen/Hidden").SetAlpha(0);
    Tap(center);
    EXPECT_EQ(clicks["UI/Screen/Hidden"], 2);
}

TEST_F(HitTest, AClickIsAPressAndAReleaseOnTheSameElement) {
    const std::string left =
        R"("rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]})";
    const std::string right =
        R"("rect": {"anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]})";
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [)" +
         ButtonAt("A", left) + "," + R"({"name": "B", )" + right +
         R"(, "components": [{"type": "Image"}, {"type": "Button"}],
             "children": [{"name": "Label", "components": [{"type": "Text", "text": "B"}]}]}]}])");
    Count("UI/A");
    Count("UI/B");
    auto& events = runtime->Events();
    // These events run without a frame between them, so press and release are matched as they
    // arrive and not in the layout pass.
    events.PointerDown({250, 1000});
    events.PointerUp({750, 1000});  // pressed on A, released on B
    events.PointerDown({250, 1000});
    events.PointerUp({10, 10});  // pressed and released at two places of A: a click
    events.PointerDown({750, 1000});
    events.PointerUp({-50, -50});  // released off screen
    // Of the three pairs just the second starts and ends on one element. This is compared before B
    // is read with [], which would add an entry for it.
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"UI/A", 1}}));
    // The label takes the press, the button's own image the release: one button, one click.
    events.PointerDown({750, 1000});
    events.PointerUp({990, 10});
    EXPECT_EQ(clicks["UI/B"], 1);
}

TEST_F(HitTest, InactiveNonTargetAndMaskedGraphicsTakeNoHits) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [)" +
         ButtonAt("Back", kFull) + "," + R"({"name": "Off", "active": false, )" + kFull +
         R"(, "components": [{"type": "Image"}, {"type": "Button"}]},
         {"name": "Ghost", )" +
         kFull +
         R"(, "components": [{"type": "Image", "raycastTarget": false}, {"type": "Button"}]},
         {"name": "Viewport", "rect": {"sizeDelta": [100, 100]}, "components": [{"type": "RectMask"}], "children": [
            {"name": "Inside", "rect": {"sizeDelta": [600, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]}]}]}])");
    // Listeners are attached to the inactive button too, so a hit on it would show up in the map.
    for (const char* path : {"UI/Back", "UI/Off", "UI/Ghost", "UI/Viewport/Inside"})
        Count(path);
    Tap(center);                      // inside the mask
    // Inside is 600 wide and spans x from 200 to 800, while its mask shows 450 to 550. At x = 700
    // the tap is on Inside but outside the mask, so it goes to Back. Off and Ghost cover the whole
    // screen above Back and must not stop it.
    Tap({center.x + 200, center.y});  // on the part of Inside the mask cuts off
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"UI/Viewport/Inside", 1}, {"UI/Back", 1}}));
}

TEST_F(HitTest, ClickHandlersLearnThePressCameraAndPositions) {
    Load(R"([{"name": "Cam", "components": [{"type": "Camera"}]},
        {"name": "Overlay", "components": [{"type": "Canvas"}], "children": [
            {"name": "P", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]},
             "components": [{"type": "Image"}, {"type": "ClickProbe"}]}]},
        {"name": "World", "components": [{"type": "Canvas", "renderMode": "camera", "worldCamera": "Cam"}], "children": [
            {"name": "P", "rect": {"anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
             "components": [{"type": "Image"}, {"type": "ClickProbe"}]}]}])");
    // The first tap falls on the left half, in the overlay canvas, and the second on the right
    // half, in the canvas drawn through the camera.
    Tap({100, 200});
    Tap({900, 300});
    auto& overlay = Get<ClickProbe>("Overlay/P");
    auto& world = Get<ClickProbe>("World/P");
    ASSERT_EQ(overlay.clicks, 1);
    ASSERT_EQ(world.clicks, 1);
    // An overlay canvas has no camera, so the handle is empty; the camera canvas passes on the one
    // its scene entry names.
    EXPECT_FALSE(overlay.last.pressEventCamera.IsAlive());
    EXPECT_EQ(world.last.pressEventCamera.Get(), &Get<ui::Camera>("Cam"));
    EXPECT_EQ(world.last.pressPosition, (Vec2{900, 300}));
    // The position of the last tap stays readable after the frame that followed it.
    EXPECT_EQ(ui::Input::MousePosition(), (Vec2{900, 300}));
}

TEST_F(HitTest, NonInteractableButtonIgnoresClicks) {
    // The probe sits on the same element as the button, which tells a click that the button
    // ignores apart from a hit that never arrives.
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [)" +
         ButtonAt("B", kFull, R"(, {"type": "ClickProbe"})") + "]}]");
    Count("UI/B");
    Get<ui::Button>("UI/B").SetInteractable(false);
    Tap(center);
    EXPECT_EQ(clicks["UI/B"], 0);
    EXPECT_EQ(Get<ClickProbe>("UI/B").clicks, 1);  // the hit still lands there
}

TEST_F(HitTest, DraggingAListCancelsTheClickOfTheButtonInIt) {
    Load(
        R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "List", )" +
        kFull +
        R"(, "components": [{"type": "Image"}, {"type": "ScrollView", "content": "UI/List/Content"}],
         "children": [{"name": "Content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                       "sizeDelta": [0, 4000]}, "children": [)" +
        ButtonAt("B", kFull) + "]}]}]}]");
    Count("UI/List/Content/B");
    auto& events = runtime->Events();
    auto& content = Scene().Find("UI/List/Content")->Rect();
    events.PointerDown(center);
    // The content moves along with the finger, so the button is still under it at the release. By
    // the rule of press and release on one element this would be a click; the drag is what cancels
    // it.
    events.PointerMove({center.x, center.y + 300});
    events.PointerUp({center.x, center.y + 300});
    EXPECT_EQ(clicks["UI/List/Content/B"], 0);
    // No frame has run since the press: the drag moves the content as the events arrive, one unit
    // for each pixel.
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 300);
    // The cancelling ends with that press, so a plain tap clicks again.
    Tap(center);
    EXPECT_EQ(clicks["UI/List/Content/B"], 1);
}

TEST_F(HitTest, ScriptTapGoesThroughTheHitTestAndVisibilityFollowsScreenGroups) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [)" +
         ButtonAt("Back", kFull) + R"(, {"name": "Popup", )" + kFull +
         R"(, "components": [{"type": "ScreenGroup", "alpha": 0}], "children": [)" +
         ButtonAt("Close", kFull) + "]}]}]");
    Count("UI/Back");
    Count("UI/Popup/Close");
    // Runs one script command directly, without a ScriptRunner, so the test sees its raw result
    // and decides itself when a frame passes. The result of Find is dereferenced at once, so the
    // name has to be a registered command.
    auto run = [](const std::string& command, const std::string& rest) {
        engine::ScriptLine line{1, command, rest};
        return (*engine::ScriptCommands::Find(command))(line);
    };
    using Kind = engine::ScriptStep::Kind;
    // The popup is invisible but still blocks: a tap on the button beneath reaches the popup.
    EXPECT_EQ(run("tap", "UI/Back").kind, Kind::Continue);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"UI/Popup/Close", 1}}));
    EXPECT_EQ(run("expect-hidden", "UI/Popup/Close").kind, Kind::Continue);
    // A group's alpha of 0 hides the button although its own image is opaque, and the message has
    // to name alpha as the reason.
    auto failed = run("expect-visible", "UI/Popup/Close");
    EXPECT_EQ(failed.kind, Kind::Fail);
    EXPECT_NE(failed.message.find("alpha"), std::string::npos) << failed.message;
    Get<ui::ScreenGroup>("UI/Popup").SetAlpha(1);
    EXPECT_EQ(run("expect-visible", "UI/Popup/Close").kind, Kind::Continue);
    Scene().Find("UI/Popup")->SetActive(false);
    EXPECT_EQ(run("expect-hidden", "UI/Popup/Close").kind, Kind::Continue);
    // An unknown path and a missing file name end in Fail, not Again, so a script with such a
    // mistake stops instead of retrying.
    EXPECT_EQ(run("tap", "UI/Nothing").kind, Kind::Fail);
    EXPECT_EQ(run("screenshot", "").kind, Kind::Fail);
}

// A popup over a button; its close hides it, as the app's closes do at once offline.
struct LayeredHitTest : HitTest {
    void SetUp() override {
        Load(R"([{"name": "UI", "components": [{"type": "Canvas"}, {"type": "BackProbe"}],
                  "children": [)" +
             ButtonAt("Back", kFull) + R"(, {"name": "Popup", )" + kFull +
             R"(, "components": [{"type": "ScreenGroup"}], "children": [)" +
             ButtonAt("Close", kFull) + "]}]}]");
        Count("UI/Back");
        Count("UI/Popup/Close");
        // A second listener beside the counting one. It changes the group during the click itself,
        // so Back is already uncovered when the next event of the same frame arrives. Both calls
        // are needed: alpha alone would leave the popup blocking.
        Get<ui::Button>("UI/Popup/Close").AddListener([this] {
            Get<ui::ScreenGroup>("UI/Popup").SetBlocksInput(false);
            Get<ui::ScreenGroup>("UI/Popup").SetAlpha(0);
        });
    }
};

TEST_F(LayeredHitTest, ATapThatRevealsALayerKeepsTheNextTapOfItsFrameFromIt) {
    auto& events = runtime->Events();
    // The first tap hits Close, which hides the popup. The second would now hit Back at the same
    // point, so it is refused and Tap returns false.
    EXPECT_TRUE(events.Tap(center));
    EXPECT_FALSE(events.Tap(center)) << "lands on what the first tap revealed";
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"UI/Popup/Close", 1}}));
    engine.RunFrame();
    // In the next frame the user has seen it; taps on what stays in place all land.
    EXPECT_TRUE(events.Tap(center));
    // Nothing changed between these two taps, so sharing a frame does not stop the second one.
    EXPECT_TRUE(events.Tap(center));
    EXPECT_EQ(clicks["UI/Back"], 2);
}

TEST_F(LayeredHitTest, ABackOfAFrameWithAClickOrABackIsDroppedAndInactiveHandlersGetNone) {
    auto& events = runtime->Events();
    auto& probe = Get<BackProbe>("UI");
    // The result says that the back was accepted, not that a handler used it: the probe answers
    // false here, and further down Back returns true with the probe disabled.
    EXPECT_TRUE(events.Back());
    EXPECT_FALSE(events.Back());
    EXPECT_EQ(probe.backs, 1);
    engine.RunFrame();
    // A click uses up the frame's back as well, so the Back after it is dropped before it reaches
    // the probe, and the count stays at 1.
    EXPECT_TRUE(events.Tap(center));
    EXPECT_FALSE(events.Back());
    engine.RunFrame();
    probe.SetEnabled(false);
    EXPECT_TRUE(events.Back());
    EXPECT_EQ(probe.backs, 1);
}

// A full-screen ad over the app: back goes to what is drawn on top first.
TEST_F(HitTest, BackGoesToTheTopmostHandlerFirstAndEndsWithTheOneThatUsesIt) {
    Load(R"([{"name": "App", "components": [{"type": "BackProbe"}]},
        {"name": "Ad", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
          {"name": "Close", "components": [{"type": "Image"}, {"type": "Button"},
                                           {"type": "BackButton"}]}]},
        {"name": "UI", "components": [{"type": "Canvas"}], "children": [)" +
         ButtonAt("Screen", kFull, R"(, {"type": "BackProbe"})") + "]}]");
    Count("Ad/Close");
    auto& app = Get<BackProbe>("App");
    auto& screen = Get<BackProbe>("UI/Screen");
    auto& events = runtime->Events();
    // The BackButton beside the ad's Button turns the back into a click on it. That ends the
    // dispatch, so neither probe is called.
    EXPECT_TRUE(events.Back());
    EXPECT_EQ(clicks["Ad/Close"], 1) << "the ad's close button is clicked";
    EXPECT_EQ(app.backs + screen.backs, 0) << "nothing beneath hears it";
    // Gone from view, the ad's button takes no back; the drawn handler goes before the other.
    Scene().Find("Ad")->SetActive(false);
    // A frame takes one back, so each further one needs a new frame first.
    engine.RunFrame();
    screen.uses = true;
    EXPECT_TRUE(events.Back());
    EXPECT_EQ(screen.backs, 1);
    EXPECT_EQ(app.backs, 0);
    engine.RunFrame();
    screen.uses = false;
    EXPECT_TRUE(events.Back());
    EXPECT_EQ(screen.backs, 2);
    // The totals over both backs: the screen heard both, the app just the second, when the screen
    // answered false.
    EXPECT_EQ(app.backs, 1);
}

TEST_F(LayeredHitTest, ScriptInputCommandsGoThroughTheHitTest) {
    auto run = [](const std::string& command, const std::string& rest) {
        engine::ScriptLine line{1, command, rest};
        return (*engine::ScriptCommands::Find(command))(line);
    };
    using Kind = engine::ScriptStep::Kind;
    EXPECT_EQ(run("expect-input", "UI/Popup/Close").kind, Kind::Continue);
    // Back lies under the open popup, so a tap aimed at it would reach Close.
    EXPECT_EQ(run("expect-no-input", "UI/Back").kind, Kind::Continue);
    EXPECT_EQ(run("expect-no-input", "UI/Popup").kind, Kind::Fail) << "a group takes what its "
                                                                      "buttons take";
    EXPECT_EQ(run("expect-input", "UI/Back").kind, Kind::Fail);
    EXPECT_EQ(run("back", "").kind, Kind::Continue);
    EXPECT_EQ(Get<BackProbe>("UI").backs, 1);
    // Again asks for the command to be retried in a later frame, while Fail is final. Here the
    // frame's one back is spent, so waiting helps; an argument to back is an error that waiting
    // cannot cure.
    EXPECT_EQ(run("back", "").kind, Kind::Again) << "one back a frame";
    EXPECT_EQ(run("back", "now").kind, Kind::Fail);
    engine.RunFrame();
    EXPECT_EQ(run("tap", "UI/Popup/Close").kind, Kind::Continue);
    EXPECT_EQ(run("tap", "UI/Back").kind, Kind::Again) << "a person's next tap is a frame later";
    // The tap has closed the popup, so Back is already reachable in this frame. The check does not
    // have to wait as the second tap does.
    EXPECT_EQ(run("expect-input", "UI/Back").kind, Kind::Continue);

    EXPECT_EQ(run("resize", "800x600").kind, Kind::Fail) << "no front end to resize";
    std::vector<std::pair<int, int>> asked;
    // The handler holds a reference to the local list, so it may be called only while this test
    // body is running.
    runtime->SetResizeHandler([&asked](int w, int h, std::string&) {
        asked.emplace_back(w, h);
        return true;
    });
    EXPECT_EQ(run("resize", "800x600").kind, Kind::Continue);
    // Missing or surplus parts, a zero, a minus sign and a height of 9000 are each refused.
    for (const char* bad : {"", "800", "800x", "x600", "0x600", "800x9000", "800x600x", "-8x600"})
        EXPECT_EQ(run("resize", bad).kind, Kind::Fail) << bad;
    // One entry, from the valid call: the refused sizes were turned down before the handler was
    // asked.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{800, 600}}));
}

TEST_F(LayeredHitTest, AScriptTapInTheFrameOfAnotherWaitsForTheNextFrame) {
    auto parsed = engine::ParseScript("tap UI/Popup/Close\ntap UI/Back\n");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    auto* runner = Scene().CreateObject("Runner").AddComponent<engine::ScriptRunner>();
    // The second line cannot run in the frame of the first, so the runner has to hold it back and
    // retry it. If it skipped the line instead, UI/Back would be absent from the map below.
    runner->Run(parsed.lines, /*quitWhenDone=*/false);
    // The limit of five frames makes a runner that never finishes fail the check below instead of
    // hanging the test.
    for (int i = 0; i < 5 && !runner->IsFinished(); ++i)
        engine.RunFrame();
    EXPECT_TRUE(runner->IsFinished());
    EXPECT_EQ(runner->ExitStatus(), 0) << runner->FailureMessage();
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"UI/Popup/Close", 1}, {"UI/Back", 1}}));
}

}  // namespace

// A long list on the 1000 x 2000 screen (a pixel a unit), dragged by a finger.
struct Gliding : HitTest {
    void SetUp() override {
        Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
            {"name": "List", )" +
             kFull + R"(, "components": [{"type": "Image"},
                {"type": "ScrollView", "content": "UI/List/Content", "scrollSensitivity": 150}],
             "children": [{"name": "Content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                           "sizeDelta": [0, 8000]}}]}]}])");
    }
    // How far the list is scrolled: 0 at the top and 8000 - 2000 = 6000 at the bottom.
    float Offset() { return Scene().Find("UI/List/Content")->Rect().anchoredPosition.y; }
    // A flick upwards: 100 px a frame (0.1 s) for three frames, then the finger lifts.
    void Flick() {
        ui::EventSystem& events = runtime->Events();
        events.PointerDown({500, 500});
        float y = 500;
        for (int i = 0; i < 3; ++i) {
            y += 100;
            events.PointerMove({500, y});
            // A frame after each move gives the finger a speed over time: 100 px in 0.1 s. The
            // release follows the last frame directly, with no frame at rest in between that could
            // slow it.
            engine.RunFrame();
        }
        events.PointerUp({500, y});
    }
};

TEST_F(Gliding, ContentLetGoWhileMovingGlidesOnAndSlowsDown) {
    Flick();
    const float released = Offset();
    EXPECT_FLOAT_EQ(released, 300);
    std::vector<float> steps;
    for (int i = 0; i < 6; ++i) {
        float before = Offset();
        engine.RunFrame();
        steps.push_back(Offset() - before);
    }
    // The bound is loose on purpose: the finger moved 100 px a frame, and the first step of the
    // glide need not match that exactly.
    EXPECT_GT(steps[0], 40);
    // Each tenth of a second keeps 0.135^0.1 of the speed.
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i] / steps[i - 1], std::pow(0.135f, 0.1f), 1e-3) << i;
    // 20 s of game time. Damping alone would leave a tiny speed, so the exact zero below means
    // that the view drops it at some point. The edge is not what stops it: the steps shrink by
    // about 0.82, so a first step of 80 px adds some 440 px in all, far from 6000.
    for (int i = 0; i < 200; ++i)
        engine.RunFrame();
    EXPECT_EQ(Get<ui::ScrollView>("UI/List").Velocity(), (Vec2{0, 0})) << "it comes to rest";
    const float rest = Offset();
    engine.RunFrame();
    EXPECT_EQ(Offset(), rest);
}

TEST_F(Gliding, AnEdgeOrATouchStopsItAndTheWheelStepsByItsSensitivity) {
    // Near the end: the glide runs into the bottom edge and stops there.
    Scene().Find("UI/List/Content")->Rect().anchoredPosition.y = 5700;
    // The three moves of 100 px bring the offset from 5700 to 6000, the bottom edge. The speed
    // left at the release has no room, so the offset has to stay there and the speed has to become
    // zero.
    Flick();
    for (int i = 0; i < 10; ++i)
        engine.RunFrame();
    EXPECT_FLOAT_EQ(Offset(), 6000);
    EXPECT_EQ(Get<ui::ScrollView>("UI/List").Velocity(), (Vec2{0, 0}));
    // A touch while gliding holds the content where it is.
    Scene().Find("UI/List/Content")->Rect().anchoredPosition.y = 0;
    Flick();
    engine.RunFrame();
    runtime->Events().PointerDown({500, 500});
    // Read after the touch and before the next frame, so the check below fails if the glide goes
    // on under the finger.
    const float held = Offset();
    engine.RunFrame();
    EXPECT_EQ(Offset(), held);
    runtime->Events().PointerUp({500, 500});
    // One notch towards the user shows what lies below, by the sensitivity.
    runtime->Events().Scroll({500, 500}, -1);
    // The wheel acts at once, with no frame in between: one notch of -1 adds the scene's
    // sensitivity of 150. The exact sum also shows that lifting the resting finger moved nothing.
    EXPECT_FLOAT_EQ(Offset(), held + 150);
}

// A window presents a frame only when what it draws changed: whatever a setter changes that
// shows (a text, a colour, an alpha, a position, a picture, the objects and components there are,
// a running tween) is presented once, and unchanged frames present nothing and lay nothing out.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "UiTestSupport.h"
#include "platform/tween/PositionTween.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/Text.h"

namespace {

// The constructor leaves the scene loaded, so a test body starts with one present already counted.
// "Menu" is visible and "Hidden" has alpha 0, which lets the tests make the same kind of change
// where it shows and where it doesn't.
struct Presenting : uitest::UiFixture {
    Presenting() {
        // Switched on ahead of Load so that the scene's first frame is already under the rule
        // being tested.
        runtime->SetPresentChanges(true);
        Load(R"([{"name": "Camera", "components": [{"type": "Camera"}]},
            {"name": "UI", "components": [{"type": "Canvas"}], "children": [
            {"name": "Menu", "components": [{"type": "ScreenGroup"}], "children": [
                {"name": "Title", "components": [{"type": "Text", "text": "Hello"}]},
                {"name": "Button", "components": [{"type": "Image"}]},
                {"name": "Picture", "components": [{"type": "RawImage"}]}]},
            {"name": "Hidden", "components": [{"type": "ScreenGroup", "alpha": 0}], "children": [
                {"name": "Caption", "components": [{"type": "Text", "text": "Loading"}]}]}]},
            {"name": "Over", "components": [{"type": "Canvas", "sortingOrder": 1}], "children": [
                {"name": "Badge", "components": [{"type": "Image"}]}]}])");
    }
    // Presents over `frames` frames.
    int PresentsOver(int frames) {
        // The renderer's count runs on for the whole test, so the result is the difference from
        // this starting value.
        const int before = renderer.presents;
        for (int i = 0; i < frames; ++i)
            engine.RunFrame();
        return renderer.presents - before;
    }
};

TEST_F(Presenting, OnlyFramesThatChangeWhatIsDrawnArePresented) {
    EXPECT_EQ(renderer.presents, 1) << "the first frame";
    EXPECT_EQ(PresentsOver(10), 0) << "nothing changed";

    // Two by two pixels at four bytes each make the 16 bytes.
    const std::uint8_t pixels[16] = {};
    struct Change {
        const char* what;
        std::function<void()> apply;
        // One present in three frames shows both that the change was noticed and that the two
        // other frames went back to rest; a change presented on each frame would give 3.
        int presents;  // over the next three frames
    };
    // The entries share one scene and run in order, so many depend on earlier ones. "Bye" is
    // unchanged only because it was just set, the hidden text must come before its screen is
    // shown, and "New" must be made before it can be destroyed. The picture moved under "Hidden"
    // still draws there, because that screen's alpha is 1 by then.
    const Change changes[] = {
        {"a visible text", [&] { Get<ui::Text>("UI/Menu/Title").SetText("Bye"); }, 1},
        {"the same text again", [&] { Get<ui::Text>("UI/Menu/Title").SetText("Bye"); }, 0},
        {"a hidden text", [&] { Get<ui::Text>("UI/Hidden/Caption").SetText("Loading."); }, 0},
        {"a tint",
         [&] {
             Get<ui::Image>("UI/Menu/Button").SetColor({1, 0, 0, 1});
         },
         1},
        {"a graphic's alpha", [&] { Get<ui::Image>("UI/Menu/Button").SetAlpha(0.5f); }, 1},
        {"a screen's alpha", [&] { Get<ui::ScreenGroup>("UI/Menu").SetAlpha(0.8f); }, 1},
        {"a hidden screen shown", [&] { Get<ui::ScreenGroup>("UI/Hidden").SetAlpha(1); }, 1},
        {"a position",
         [&] {
             Scene().Find("UI/Menu/Button")->Rect().anchoredPosition = {5, 5};
         },
         1},
        {"a size",
         [&] {
             Scene().Find("UI/Menu/Button")->Rect().sizeDelta = {20, 30};
         },
         1},
        {"a picture",
         [&] {
             Get<ui::RawImage>("UI/Menu/Picture")
                 .SetTexture(renderer.CreateTexture(2, 2, pixels, "a"));
         },
         1},
        {"another picture of the same size",
         [&] {
             // Size and pixel data match the previous texture, so a check that compared only those
             // would miss the swap.
             Get<ui::RawImage>("UI/Menu/Picture")
                 .SetTexture(renderer.CreateTexture(2, 2, pixels, "b"));
         },
         1},
        {"a graphic disabled", [&] { Get<ui::RawImage>("UI/Menu/Picture").SetEnabled(false); }, 1},
        {"a graphic enabled", [&] { Get<ui::RawImage>("UI/Menu/Picture").SetEnabled(true); }, 1},
        {"an object moved to another screen",
         [&] { Scene().Find("UI/Menu/Picture")->SetParent(Scene().Find("UI/Hidden")); }, 1},
        {"an object made",
         [&] { Scene().CreateObject("New", Scene().Find("UI/Menu")).AddComponent<ui::Image>(); },
         1},
        {"an object destroyed", [&] { Scene().Destroy(*Scene().Find("UI/Menu/New")); }, 1},
        {"a canvas put below another", [&] { Get<ui::Canvas>("Over").SetSortingOrder(-1); }, 1},
        {"the background",
         [&] {
             Get<ui::Camera>("Camera").SetBackgroundColor({1, 0, 0, 1});
         },
         1},
        {"the screen's size", [&] { ui::Screen::Set(800, 2000, 160); }, 1},
        {"an object switched off", [&] { Scene().Find("UI/Menu/Button")->SetActive(false); }, 1},
        {"an object switched on", [&] { Scene().Find("UI/Menu/Button")->SetActive(true); }, 1},
        {"a present asked for", [&] { runtime->RequestPresent(); }, 1},
    };
    for (const Change& change : changes) {
        change.apply();
        EXPECT_EQ(PresentsOver(3), change.presents) << change.what;
    }
}

// The ad networks' callbacks run in a layout hook after the UI's own pass: what they show (the
// saving popup after a rewarded ad) is laid out only next frame and must still be presented.
TEST_F(Presenting, AChangeMadeAfterTheLayoutPassIsPresentedOnceLaidOut) {
    PresentsOver(2);
    std::function<void()> pending;
    // Does nothing while `pending` is empty, so it can stay installed through the idle frames too.
    const int hook = engine.AddFrameHook(engine::FramePhase::Layout, [&] {
        // The exchange empties `pending` before the call, so each change is made in the first of
        // the counted frames and not repeated in the next ones.
        if (pending)
            std::exchange(pending, nullptr)();
    });
    pending = [&] { Get<ui::ScreenGroup>("UI/Hidden").SetAlpha(1); };
    EXPECT_EQ(PresentsOver(3), 1) << "a hidden screen shown by a later hook";
    pending = [&] { Get<ui::Text>("UI/Menu/Title").SetText("Bye"); };
    EXPECT_EQ(PresentsOver(3), 1) << "a text set by a later hook";
    EXPECT_EQ(PresentsOver(5), 0) << "at rest again";
    // The hook holds a reference to the local `pending`, while the engine belongs to the fixture
    // and outlives this body, so it has to go before the test returns.
    engine.RemoveFrameHook(hook);
}

TEST_F(Presenting, AFrameInWhichNothingChangedLaysNothingOut) {
    PresentsOver(2);
    // A running total, so idle frames are checked by its staying equal to this value.
    const std::uint64_t settled = runtime->LayoutCount();
    EXPECT_EQ(PresentsOver(10), 0);
    EXPECT_EQ(runtime->LayoutCount(), settled) << "ten idle frames";
    // Laid out, as it may show later, but nothing drawn changes.
    Get<ui::Text>("UI/Hidden/Caption").SetText("Loading.");
    EXPECT_EQ(PresentsOver(3), 0);
    // The count rises though nothing was presented: layout work alone doesn't cause a present.
    EXPECT_GT(runtime->LayoutCount(), settled);
    // The hidden text raised the total, so the second idle check needs a new starting value.
    const std::uint64_t again = runtime->LayoutCount();
    EXPECT_EQ(PresentsOver(10), 0);
    EXPECT_EQ(runtime->LayoutCount(), again) << "at rest again";
}

TEST_F(Presenting, ARunningTweenPresentsEveryFrameUntilItEnds) {
    // "Menu" draws nothing itself; the presents come from the graphics under it moving along.
    auto& slide = tween::PositionTween::AddTo(*Scene().Find("UI/Menu"));
    slide.from = {600, 0, 0};
    slide.to = {0, 0, 0};
    slide.SetDuration(0.5f);
    slide.Play(true);
    // 0.5 / 0.1 gives five frames, each with a new position; the last one reaches the end, so
    // nothing is left to present afterwards.
    EXPECT_EQ(PresentsOver(5), 5) << "0.5 s of 0.1 s frames";
    EXPECT_EQ(PresentsOver(5), 0) << "finished: at rest";
}

}  // namespace

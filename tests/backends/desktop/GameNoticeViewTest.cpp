/*
 * Puts game notices on screen in an engine with a fixed 0.02 s clock and reads the card's labels
 * back out of the scene. The first two tests hand notices straight to the view; the last drives a
 * whole import through the desktop bridge and checks whether its outcome gets that far. In each of
 * them a frame has to run between the notice and the look at the scene.
 */
#include "backends/desktop/GameNoticeView.h"

#include <gtest/gtest.h>

#include "AddonFiles.h"
#include "backends/desktop/DesktopBridge.h"
#include "backends/desktop/GameStandIn.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/bridge/EnginePlayer.h"
#include "platform/bridge/ObjectHandle.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/storage/TempDir.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/Text.h"

namespace {

namespace fs = std::filesystem;
using desktop::GameNotice;
using desktop::GameNoticeView;

class Notices : public ::testing::Test {
protected:
    // The queue is static and outlives the fixture's engine, so it is cleared on both sides of a
    // test: a call queued by one must not run in a frame of the next.
    void SetUp() override { engine::MainThreadQueue::Clear(); }
    void TearDown() override {
        engine.GetScene().Clear();
        engine::MainThreadQueue::Clear();
    }
    // Gives a marker where there is no text, so one EXPECT_EQ can tell no card at all, "(none)",
    // from a card without that line, "(no Detail)".
    std::string Shown(const char* line) {
        engine::GameObject* root = engine.GetScene().Find(GameNoticeView::ShownPath());
        if (!root)
            return "(none)";
        engine::GameObject* label = root->FindChild("Card")->FindChild(line);
        return label ? label->GetComponent<ui::Text>()->GetText()
                     : "(no " + std::string(line) + ")";
    }

    engine::Engine engine{std::make_unique<engine::FixedStepClock>(0.02)};
};

TEST_F(Notices, ACardShowsTheOutcomeBrieflyAndTakesNoInput) {
    GameNoticeView::Show({true, "Mossy Burrows imported into the game", ""});
    engine.RunFrame();
    EXPECT_EQ(Shown("Text"), "Mossy Burrows imported into the game");
    EXPECT_EQ(Shown("Detail"), "(no Detail)");
    auto* group =
        engine.GetScene().Find(GameNoticeView::ShownPath())->GetComponent<ui::ScreenGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->BlocksInput()) << "taps reach the app beneath";

    // A newer notice takes the place of the one shown, and its time starts again.
    engine.RunFor(GameNoticeView::kShowSeconds / 2);
    GameNoticeView::Show({false, "Minecraft could not import x.mcaddon", "<b>a reason</b>"});
    engine.RunFrame();
    EXPECT_EQ(Shown("Text"), "Minecraft could not import x.mcaddon");
    EXPECT_EQ(Shown("Detail"), "<b>a reason</b>") << "shown as written, not as markup";
    EXPECT_EQ(engine.GetScene().Find("GameNotice1"), nullptr);
    // One frame of 0.02 s has run since the second Show, so this stops 0.08 s before the card's
    // time is up, and the 0.2 s below end 0.12 s past it.
    engine.RunFor(GameNoticeView::kShowSeconds - 0.1);
    EXPECT_EQ(Shown("Text"), "Minecraft could not import x.mcaddon");
    engine.RunFor(0.2);
    EXPECT_EQ(Shown("Text"), "(none)") << "it goes by itself";
}

// A reason can quote a file or entry name that is not UTF-8, or one cut inside a character.
TEST_F(Notices, AReasonThatIsNotUtf8IsShownWithReplacementCharacters) {
    GameNoticeView::Show({false, "Minecraft could not import caf\xe9.mcaddon", "entry \"a\xd0\""});
    engine.RunFrame();
    // 0xE9 and 0xD0 each open a multi-byte character that the next byte does not continue; each
    // becomes one U+FFFD and the text after it is kept.
    EXPECT_EQ(Shown("Text"), "Minecraft could not import caf\uFFFD.mcaddon");
    EXPECT_EQ(Shown("Detail"), "entry \"a\uFFFD\"");
}

// A window run shows what the game did; a headless run only logs it.
TEST_F(Notices, TheBridgeShowsTheGamesOutcomeOnlyWhenAsked) {
    storage_test::TempDir dir;
    engine::Application::SetPersistentDataPath((dir / "data").string());
    fs::create_directories(dir / "game");
    addontest::WriteZip(dir / "burrows.mcaddon", addontest::TwoPacks());
    // The headless pass goes first because the scene is not cleared in between: a card left by the
    // window pass would still be found.
    for (bool show : {false, true}) {
        SCOPED_TRACE(show ? "window" : "headless");
        auto bridge =
            desktop::InstallDesktopBridge({.minecraftDir = dir / "game", .showNotices = show});
        auto opener = bridge::ClassHandle::Find("com.addonshowcase.ContentOpener");
        auto player = bridge::ClassHandle::Find(bridge::kPlayerClassName);
        ASSERT_TRUE(opener && player);
        auto activity = player.Value().GetStaticObject(bridge::kCurrentActivityField);
        ASSERT_TRUE(activity);
        ASSERT_TRUE(opener.Value().CallStatic(
            "OpenContent", {activity.Value(), (dir / "burrows.mcaddon").string()}));
        ASSERT_TRUE(bridge->WaitUntilIdle());
        engine.RunFrame();
        EXPECT_EQ(Shown("Text"), show ? "Test imported into the game" : "(none)");
    }
}

}  // namespace

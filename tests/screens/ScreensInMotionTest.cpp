// Screens caught in the middle of their motion: Back, or a tap, while a screen slides in or away,
// then what takes input and where the main menu is, at once and in the frames after.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreensTestSupport.h"
#include "platform/engine/Log.h"

using screenstest::ScreensFixture;
using Paths = std::vector<std::string>;

namespace {

// The test scene with a picture on every screen group, so that Back finds what is drawn on top.
const char* DrawnScene() {
    static const std::string scene = [] {
        std::string text = screenstest::kScreensScene;
        const std::string group = R"({"type": "ScreenGroup")";
        for (size_t at = text.find(group); at != std::string::npos;
             at = text.find(group, at + group.size())) {
            text.insert(at, R"({"type": "Image"}, )");
            at += 19;
        }
        return text;
    }();
    return scene.c_str();
}

void OpenMainMenu(ScreensFixture& f) {
    f.core->IsFirstAdRun = true;  // so each close's ad step shows the loading popup
    f.windows->ShowStartMenu(true);
    f.RunFor(0.5);
}

// Back pressed again at each moment of the description's close. Only the first Back closes
// anything: the leaving screen takes no input, so a second Back must not start a second close.
TEST(ScreensInMotion, BackDuringEachPhaseOfACloseClosesNothingMore) {
    const struct {
        const char* name;
        double afterAdStep;  // seconds after the ad step ends; below 0: while it waits
        Paths takingInput;   // at the second Back
    } cases[] = {
        {"while the ad step waits", -1, {"UI/Description"}},
        {"in the delay before the slide", 0.05, {}},
        {"half way through the slide", 0.35, {}},
        {"a frame before the slide ends", 0.55, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreensFixture f(DrawnScene());
        OpenMainMenu(f);
        f.windows->ShowDescriptionScreen();
        f.RunFor(1.0);
        engine::ScopedLogCapture log;
        ASSERT_TRUE(f.windows->OnBack());
        ASSERT_EQ(f.pendingInterstitials.size(), 1u);
        if (c.afterAdStep >= 0) {
            ASSERT_TRUE(f.FinishInterstitial());
            f.RunFor(c.afterAdStep);
        }
        EXPECT_EQ(f.TakingInput(), c.takingInput);
        EXPECT_FALSE(f.windows->OnBack()) << "nothing that takes input is left to close";
        f.FinishInterstitial();
        f.RunFor(1.5);
        EXPECT_EQ(log->Count("HIDE WITH ANIM"), 1u) << "one close";
        EXPECT_TRUE(f.pendingInterstitials.empty());
        EXPECT_EQ(f.TakingInput(), Paths{"UI/Menu"});
        EXPECT_FLOAT_EQ(f.X("UI/Menu"), 0);
        EXPECT_FLOAT_EQ(f.X("UI/Description"), 1200);
    }
}

// Back while the menu slides out for a screen is a Back on the main menu: it does nothing and
// the screen still opens. Back while the screen slides in closes it: it takes input from the
// first frame of its slide.
TEST(ScreensInMotion, BackWhileTheMenuSlidesOutOrTheScreenSlidesIn) {
    const struct {
        const char* name;
        double at;
        bool closes;
    } cases[] = {
        {"the menu half way out", 0.25, false},
        {"the screen half way in", 0.75, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreensFixture f(DrawnScene());
        OpenMainMenu(f);
        f.windows->ShowDescriptionScreen();
        f.RunFor(c.at);
        const float menuBefore = f.X("UI/Menu");
        EXPECT_EQ(f.windows->OnBack(), c.closes);
        if (!c.closes) {
            f.RunFor(0.05);
            EXPECT_LT(f.X("UI/Menu"), menuBefore) << "the menu slides on";
        }
        while (f.FinishInterstitial()) {
        }
        f.RunFor(1.5);
        if (c.closes) {
            EXPECT_EQ(f.TakingInput(), Paths{"UI/Menu"});
            EXPECT_FLOAT_EQ(f.X("UI/Menu"), 0);
            EXPECT_FLOAT_EQ(f.X("UI/Description"), 1200);
        } else {
            EXPECT_EQ(f.TakingInput(), Paths{"UI/Description"});
            EXPECT_FLOAT_EQ(f.X("UI/Menu"), -1200);
            EXPECT_FLOAT_EQ(f.X("UI/Description"), 0);
        }
    }
}

// A layer opened over the manual (at rest, or while the manual still slides in) is not a tap on
// the main menu: the menu stays out of view, before, during and after the layer's motion, and
// closing the layer leaves the manual alone taking input.
TEST(ScreensInMotion, LayersOverTheManualLeaveTheMainMenuOutOfView) {
    struct Layer {
        const char* button;
        const char* group;
        const char* close;
        Paths withHelp;  // in the manager's order
    };
    const Layer layers[] = {
        {"UI/Help/Disclaimer",
         "UI/Disclaimer",
         "UI/Disclaimer/Close",
         {"UI/Help", "UI/Disclaimer"}},
        {"UI/Help/Policy", "UI/Policy", "UI/Policy/Close", {"UI/Policy", "UI/Help"}},
    };
    for (const Layer& layer : layers) {
        for (double at : {1.0, 0.75}) {
            SCOPED_TRACE(std::string(layer.group) + " tapped " + std::to_string(at) +
                         " s after the manual's button");
            ScreensFixture f(DrawnScene());
            OpenMainMenu(f);
            f.windows->ShowHelpScreen();
            f.RunFor(at);
            ASSERT_FLOAT_EQ(f.X("UI/Menu"), -1200);
            f.ButtonAt(layer.button).Click();
            for (double step : {0.0, 0.25, 1.0}) {
                f.RunFor(step);
                SCOPED_TRACE(std::to_string(step) + " s after the layer's tap");
                EXPECT_FLOAT_EQ(f.X("UI/Menu"), -1200);
                EXPECT_EQ(f.TakingInput(), layer.withHelp);
                EXPECT_TRUE(f.IsShown(layer.group));
            }
            f.ButtonAt(layer.close).Click();
            while (f.FinishInterstitial()) {
            }
            for (double step : {0.0, 0.25, 1.0}) {
                f.RunFor(step);
                SCOPED_TRACE(std::to_string(step) + " s after the layer's close");
                EXPECT_FLOAT_EQ(f.X("UI/Menu"), -1200);
                EXPECT_EQ(f.TakingInput(), Paths{"UI/Help"});
                EXPECT_TRUE(f.IsHidden(layer.group));
                EXPECT_FLOAT_EQ(f.Y("UI/Help"), 0);
            }
        }
    }
}

}  // namespace

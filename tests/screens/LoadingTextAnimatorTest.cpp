/*
 * Checks the steps of the animated loading caption: a start shows the next step at once, further
 * steps follow one delay apart, and the number of dots goes 1, 2, 3, 0 and is kept across stops.
 * The Caption helper builds a scene with one object and, unless told not to, runs the first frame,
 * after which the text is "Loading.". From there the tests move time on with RunFor and compare
 * the text.
 */
#include "screens/LoadingTextAnimator.h"

#include <gtest/gtest.h>

#include "ScreensTestSupport.h"
#include "platform/ui/TextMeshLabel.h"

using screenstest::ScreensFixture;
using Texts = std::vector<std::string>;

namespace {

// A caption alone, so its animation starts only when a test says so.
std::string CaptionScene(const std::string& key, float delay) {
    // The key is put into the JSON unescaped, so it must hold no quotes or backslashes.
    return R"({"objects": [{"name": "Caption", "components": [{"type": "TextMeshLabel"},
        {"type": "LoadingTextAnimator", "localizationKey": ")" +
           key + R"(", "delay": )" + std::to_string(delay) + "}]}]}";
}

// The caption's object alone. Its start step, which starts the animation, runs in the first frame.
struct Caption {
    explicit Caption(const std::string& key = "loading", float delay = 1.0f, bool started = true)
        : scene(CaptionScene(key, delay)), f(scene.c_str()) {
        // Both pointers lead into the scene that the fixture holds, so they are good for as long
        // as this struct lives.
        animator = f.Object("Caption").GetComponent<LoadingTextAnimator>();
        label = f.Object("Caption").GetComponent<ui::TextMeshLabel>();
        if (started)
            f.RunFrames(1);
    }
    std::string Text() const { return label->GetText(); }
    // The caption at each of `count` whole delays, starting now.
    Texts Every(double delay, int count) {
        Texts seen;
        for (int i = 0; i < count; ++i) {
            // The first sample is taken before any time passes, so six samples span five delays.
            if (i > 0)
                f.RunFor(delay);
            seen.push_back(Text());
        }
        return seen;
    }

    // Must stay above the fixture: members are built in this order, and the fixture is made from
    // this string's characters.
    std::string scene;
    ScreensFixture f;
    LoadingTextAnimator* animator;
    ui::TextMeshLabel* label;
};

TEST(LoadingTextAnimator, ItStartsWithTheSceneAndCyclesFourStepsOneDelayApart) {
    Caption c("loading", 1.0f, false);
    EXPECT_EQ(c.Text(), "") << "nothing before the start step";
    c.f.RunFrames(1);
    EXPECT_EQ(c.Every(1.0, 6),
              (Texts{"Loading.", "Loading..", "Loading...", "Loading", "Loading.", "Loading.."}));
}

TEST(LoadingTextAnimator, NoStepRunsBeforeTheDelayIsUp) {
    Caption c("loading", 0.5f);
    // A second start moves the caption on to two dots and begins a new delay, so the times below
    // count from here: nothing at 0.45, a step at 0.5.
    c.animator->StartTextAnimation();
    c.f.RunFor(0.45);
    EXPECT_EQ(c.Text(), "Loading..");
    c.f.RunFor(0.05);
    EXPECT_EQ(c.Text(), "Loading...");
    c.f.RunFor(0.45);
    EXPECT_EQ(c.Text(), "Loading...");
    c.f.RunFor(0.05);
    EXPECT_EQ(c.Text(), "Loading");
}

// The first frame and two delays bring the caption to three dots. Stopping keeps the counter, so
// the next start goes on to zero dots, not back to one.
TEST(LoadingTextAnimator, ARestartGoesOnFromTheDotsItStoppedAt) {
    Caption c;
    c.f.RunFor(2.0);
    EXPECT_EQ(c.Text(), "Loading...");
    c.animator->StopTextAnimation();
    c.f.RunFor(3.0);
    EXPECT_EQ(c.Text(), "Loading...") << "a stopped caption keeps its last step";
    c.animator->StartTextAnimation();
    EXPECT_EQ(c.Text(), "Loading") << "the counter wraps from 3 to 0";
}

// One dot from the first frame plus two starts makes three. If the earlier tasks were still
// running, a single delay would move the caption by more than one step.
TEST(LoadingTextAnimator, TwoStartsInARowStepTwiceAndLeaveOneTaskRunning) {
    Caption c;
    c.animator->StartTextAnimation();
    c.animator->StartTextAnimation();
    EXPECT_EQ(c.Text(), "Loading...");
    c.f.RunFor(1.0);
    EXPECT_EQ(c.Text(), "Loading") << "one step a delay, not two";
    c.f.RunFor(1.0);
    EXPECT_EQ(c.Text(), "Loading.");
}

TEST(LoadingTextAnimator, StoppingWhenNothingRunsIsHarmless) {
    Caption c;
    // This call ends the animation begun in the first frame; the next one finds nothing to stop.
    c.animator->StopTextAnimation();
    c.animator->StopTextAnimation();
    c.f.RunFor(2.0);
    EXPECT_EQ(c.Text(), "Loading.");
    c.animator->StartTextAnimation();
    EXPECT_EQ(c.Text(), "Loading..");
}

// Neither an empty key nor an unknown one puts a word before the dots, so the fourth step is an
// empty text.
TEST(LoadingTextAnimator, WithoutATranslationOnlyTheDotsShow) {
    for (const char* key : {"", "no_such_phrase"}) {
        Caption c(key);
        EXPECT_EQ(c.Every(1.0, 4), (Texts{".", "..", "...", ""})) << key;
    }
}

// The word is looked up at a start and then reused by the steps: the step after the change is
// still English, and the restart brings the new word while the dots go on to three.
TEST(LoadingTextAnimator, TheWordFollowsALanguageChangeAtTheNextStart) {
    Caption c;
    localization::Localization::SetCurrentLanguage("Russian");
    c.f.RunFor(1.0);
    EXPECT_EQ(c.Text(), "Loading..");
    c.animator->StartTextAnimation();
    EXPECT_EQ(c.Text(), "Загрузка...");
}

// A failed lookup at a start keeps the word found earlier, unlike a caption that never had one.
TEST(LoadingTextAnimator, AWordThatLosesItsTranslationStaysAsItWas) {
    Caption c;
    localization::Localization::Clear();
    c.animator->StartTextAnimation();
    EXPECT_EQ(c.Text(), "Loading..");
}

// Two delays pass on the inactive object and the text stays at its first step.
TEST(LoadingTextAnimator, DeactivatingItsObjectEndsTheAnimation) {
    Caption c;
    c.f.Object("Caption").SetActive(false);
    c.f.RunFor(2.0);
    EXPECT_EQ(c.Text(), "Loading.");
}

}  // namespace

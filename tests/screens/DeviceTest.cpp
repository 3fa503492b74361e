/*
 * Feeds tables of screen sizes to ui::Screen and checks two things derived from them: the choice
 * between phone and tablet, and the anchors that fit an object to the safe area. The screen is
 * shared state, so both tests note its size and density first and put them back at the end. In the
 * second test the screen and its safe area must be set before the scene is built, because the
 * anchors are worked out at creation.
 */
#include <gtest/gtest.h>

#include "ScreensTestSupport.h"
#include "screens/Utils.h"

using screenstest::ScreensFixture;

namespace {

TEST(Utils, DeviceClassFromSizeAndDensity) {
    struct Case {
        int width;
        int height;
        float dpi;
        Utils::DeviceType type;
    };
    // The rows close in on both conditions for a tablet: long side over short side below 2.0, and
    // a big enough diagonal. 600 by 800 has a diagonal of 1000 pixels, so 154 dpi gives 6.49
    // inches and a phone, 153 gives 6.54 and a tablet. The first row is about 26 inches and still
    // a phone because of its aspect.
    const Case cases[] = {
        {1080, 2400, 100, Utils::DeviceType::Phone},  // aspect 2.22, whatever its diagonal
        {1080, 2400, 400, Utils::DeviceType::Phone},
        {1200, 1920, 200, Utils::DeviceType::Tablet},  // 11.3 inches, aspect 1.6
        {1920, 1200, 200, Utils::DeviceType::Tablet},  // the orientation doesn't matter
        {1200, 1920, 400, Utils::DeviceType::Phone},   // 5.7 inches
        {1200, 1920, 0, Utils::DeviceType::Tablet},    // no density: an infinite diagonal
        {1000, 2000, 100, Utils::DeviceType::Phone},   // aspect exactly 2.0 is not below it
        {1000, 1999, 100, Utils::DeviceType::Tablet},
        {780, 1040, 150, Utils::DeviceType::Tablet},  // 8.67 inches
        {780, 1040, 210, Utils::DeviceType::Phone},   // 6.19 inches
        {600, 800, 154, Utils::DeviceType::Phone},    // 6.49 inches
        {600, 800, 153, Utils::DeviceType::Tablet},   // 6.54 inches
    };
    const int width = ui::Screen::Width(), height = ui::Screen::Height();
    const float dpi = ui::Screen::Dpi();
    for (const Case& c : cases) {
        ui::Screen::Set(c.width, c.height, c.dpi);
        EXPECT_EQ(Utils::GetDeviceType(), c.type) << c.width << "x" << c.height << " @" << c.dpi;
    }
    ui::Screen::Set(width, height, dpi);
}

// A content root whose anchors the safe area sets when it is created.
std::string SafeScene() {
    // The anchors of 0.2 and 0.3 match no expected value, so a filter that does nothing fails in
    // each row.
    return R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Safe", "rect": {"anchorMin": [0.2, 0.2], "anchorMax": [0.3, 0.3],
                                  "sizeDelta": [0, 0]},
         "components": [{"type": "SafeZoneFilter"}]}]}]})";
}

TEST(SafeZoneFilter, AnchorsFollowTheSafeAreaOnceAtCreation) {
    struct Case {
        int width;
        int height;
        ui::Rect safe;
        engine::Vec2 anchorMin;
        engine::Vec2 anchorMax;
    };
    // An anchor is the edge of the safe area divided by the screen size, with y counted from the
    // bottom. In the second row 96 / 1920 = 0.05 and (96 + 1728) / 1920 = 0.95. The last area runs
    // past the screen on all sides, and its anchors are held between 0 and 1.
    const Case cases[] = {
        {1080, 1920, {0, 0, 1080, 1920}, {0, 0}, {1, 1}},
        {1080, 1920, {0, 96, 1080, 1728}, {0, 0.05f}, {1, 0.95f}},   // bars top and bottom
        {1080, 2400, {0, 0, 1080, 2280}, {0, 0}, {1, 0.95f}},        // a notch at the top
        {2400, 1080, {120, 0, 2160, 1080}, {0.05f, 0}, {0.95f, 1}},  // landscape, both sides
        {1080, 1920, {-50, -50, 2000, 3000}, {0, 0}, {1, 1}},        // cut to the screen
    };
    const int width = ui::Screen::Width(), height = ui::Screen::Height();
    const float dpi = ui::Screen::Dpi();
    for (const Case& c : cases) {
        ui::Screen::Set(c.width, c.height, 400);
        ui::Screen::SetSafeArea(c.safe);
        // Kept in a variable so that the pointer given to the fixture stays valid for the
        // fixture's whole life.
        std::string scene = SafeScene();
        ScreensFixture f(scene.c_str());
        auto& rect = f.Object("UI/Safe").Rect();
        EXPECT_NEAR(rect.anchorMin.x, c.anchorMin.x, 1e-6) << c.safe.y;
        EXPECT_NEAR(rect.anchorMin.y, c.anchorMin.y, 1e-6) << c.safe.y;
        EXPECT_NEAR(rect.anchorMax.x, c.anchorMax.x, 1e-6) << c.safe.y;
        EXPECT_NEAR(rect.anchorMax.y, c.anchorMax.y, 1e-6) << c.safe.y;

        // Not followed afterwards.
        ui::Screen::ResetSafeArea();
        // Gives the filter two frames in which it could react to the changed area.
        f.RunFrames(2);
        EXPECT_NEAR(rect.anchorMax.y, c.anchorMax.y, 1e-6);
    }
    ui::Screen::Set(width, height, dpi);
}

}  // namespace

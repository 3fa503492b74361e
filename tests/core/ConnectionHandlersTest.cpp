/*
 * Runs the connection handlers on the screens scene with fake ad SDKs and checks which content
 * groups are up and taking input before and after the interstitial closes. A table of cases drives
 * one test body: each gives the handler call, the number of shows it should cause and the groups
 * expected at both moments. The fakes are installed before the scene is built, because the ads
 * manager makes its interstitial from them during start-up.
 */
#include "core/ConnectionHandlers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ads/fakes/FakeAdmob.h"
#include "ads/fakes/FakeTavir.h"
#include "core/CoreTestSupport.h"
#include "platform/engine/Log.h"
#include "screens/ScreensTestSupport.h"

namespace {

// Keeps the order of kContentGroups, so the result compares directly with an expected list in that
// order. A group that is only partly faded still counts as visible.
std::vector<std::string> Visible(screenstest::ScreensFixture& screens) {
    std::vector<std::string> found;
    for (const auto& path : screenstest::kContentGroups) {
        if (screens.Group(path).Alpha() > 0)
            found.push_back(path);
    }
    return found;
}

// The policy screen's continuation: without a connection only the loading popup goes; with one
// the start-up interstitial plays and, once it is closed, the main menu comes back alone.
TEST(ConnectionHandlers, TheStartUpHandlersLeadToTheMainMenuOrOnlyHideTheLoadingPopup) {
    using Content = std::vector<std::string>;
    // Every screen up but the main menu, as when the policy screen closes.
    Content allButMenu = screenstest::kContentGroups;
    // Erasing leaves the other groups in their order, which the vector comparisons below rely on.
    std::erase(allButMenu, "UI/Menu");
    const struct {
        const char* name;
        std::function<void(ConnectionHandlers&)> act;
        int interstitialShows;
        Content beforeTheAdCloses;  // content groups visible and taking input
        Content afterwards;
        bool loadingHidden;  // by the handler itself
    } cases[] = {
        {"no connection", [](ConnectionHandlers& h) { h.InternetConnectionHandler(false); }, 0,
         allButMenu, allButMenu, true},
        {"a connection",
         [](ConnectionHandlers& h) { h.InternetConnectionHandler(true); },
         1,
         allButMenu,
         {"UI/Menu"},
         false},
        {"the interstitial's continuation",
         [](ConnectionHandlers& h) { h.OpenWindowHandler(); },
         0,
         {"UI/Menu"},
         {"UI/Menu"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto admobSdk = std::make_shared<adtest::FakeAdmob>();
        auto tavirSdk = std::make_shared<adtest::FakeTavir>();
        admob::SetSdk(admobSdk);
        tavir::SetSdk(tavirSdk);
        {
            const std::string scene = coretest::ScreensSceneWithAds();
            screenstest::ScreensFixture screens(scene.c_str());
            ASSERT_EQ(screens.loadError, "");
            screens.RunFor(1.1);  // the ads manager's start-up step has made the interstitial
            ASSERT_EQ(admobSdk->interstitials.size(), 1u);
            auto interstitial = admobSdk->interstitials.back();
            interstitial->loaded = true;
            screens.windows->ShowLoadingAdPopup();
            ASSERT_TRUE(screens.IsShown("UI/Loading"));
            // With everything up except the menu, the first case can show that nothing but the
            // popup changed, and the other two that the rest was really hidden.
            screens.SetAllContent(1, true);
            screens.Group("UI/Menu").SetAlpha(0);
            screens.Group("UI/Menu").SetBlocksInput(false);
            engine::ScopedLogCapture log;

            c.act(*screens.core->ConnectionHandlers());
            // Checked before any frame runs, so the popup must be hidden by the time the handler
            // returns.
            if (c.loadingHidden) {
                EXPECT_TRUE(screens.IsHidden("UI/Loading"));
            }
            screens.RunFor(1);
            EXPECT_EQ(interstitial->shows, c.interstitialShows);
            EXPECT_EQ(log->Count("SHOW INTERSTITITAL ADMOB"),
                      static_cast<size_t>(c.interstitialShows));
            // With a connection the screens are still unchanged a second after the show, since the
            // menu waits for the ad to close.
            EXPECT_EQ(screens.TakingInput(), c.beforeTheAdCloses);
            EXPECT_EQ(Visible(screens), c.beforeTheAdCloses);
            if (c.interstitialShows > 0) {
                admobSdk->Raise([&] { interstitial->OnAdClosed.Invoke(); });
                screens.RunFor(1);
            }
            EXPECT_EQ(screens.TakingInput(), c.afterwards);
            EXPECT_EQ(Visible(screens), c.afterwards);
            EXPECT_EQ(screens.IsShown("UI/Menu"), c.afterwards == Content{"UI/Menu"});
        }
        // The inner block has ended, so the scene is gone before its SDKs are taken away.
        admob::SetSdk(nullptr);
        tavir::SetSdk(nullptr);
    }
}

}  // namespace

#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/ScrollView.h"
#include "screens/SaveStatus.h"
#include "screens/WindowType.h"

class PrivacyPolicyScreen;
class LoadingTextAnimator;
class SaveResultPopup;
class WatchAdPopup;

// The one component that decides which screen group is visible and takes input. It never creates
// or destroys a screen: it sets alphas, input flags and the two overlay canvases' sorting orders,
// and asks the transition player to slide or fade. Closing a full screen goes through the
// interstitial step first; opening never shows an ad. No operation checks the current state.
class WindowsManager : public engine::Component, public ui::BackHandler {
    ENGINE_COMPONENT(WindowsManager)

public:
    // Back (Android's back button, Escape on the desktop) closes the topmost screen or popup that
    // is seen and takes input, as its close control would, ad step included. On the main menu
    // and while the loading or saving popup is up it does nothing.
    bool OnBack() override;

    // Set by the help screen before it opens the disclaimer or the policy over itself; cleared
    // only by the policy's close sequence.
    bool IsSecondLayer = false;

    void ShowPolicyScreen(std::function<void()> callback);
    void HidePolicyScreen(bool withCallback);
    void HidePolicySimple();
    void ShowStartMenu(bool withAllScreensHide);
    void HideStartMenu();
    void ShowDescriptionScreen();
    void HideDescriptionScreen();
    void ShowScreenshotsScreen();
    void HideScreenshotsScreen();
    void ShowHelpScreen();
    void HideHelpScreen(std::function<void()> onFinish);
    void ShowLanguagePopup();
    void HideLanguagePopup();
    void ShowLoadingAdPopup();
    void HideLoadingAdPopup();
    // The loading popup with the connection check's caption, from an install tap until the
    // probe answers: the wait shows, and the menu can't be left under the answer. Unlike the ad
    // step's it shows whatever the last probe said. The answer hides it with HideLoadingAdPopup.
    void ShowConnectionCheckPopup();
    void ShowSavingPopup();
    void HideSavingPopup();
    void ShowSaveResultPopup(SaveStatus status);
    void HideSaveResultPopup();
    void ShowWatchAdPopup(bool isAuto);
    void HideWatchAdPopup();
    void ShowDisclaimerScreen(std::function<void()> callback);
    void HideDisclaimerScreen(bool withCallback);
    void ShowInstallMinecraftPopup();
    void HideInstallMinecraftPopup();

    // The user's last tap wins: a popup opened, or an install started, while the main menu slides
    // out for a screen cancels that screen. It never opens and the menu slides back in place, so
    // the popup is the one that takes input and its close leads back to a working menu. Every
    // show of a popup calls it; does nothing when no screen is opening.
    void CancelScreenOpening();

    // The interstitial step every close goes through: the ads manager's LoadAdmobInterstitial,
    // which runs `continuation` once its step is over. Tests may replace it (null restores it).
    using InterstitialStep = std::function<void(std::function<void()> continuation)>;
    void LoadInterstitial(std::function<void()> continuation);
    void SetInterstitialStep(InterstitialStep step) { m_interstitialStep = std::move(step); }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("privacyPolicyScreen", privacyPolicyScreen);
        v.Field("mainMenuScreen", mainMenuScreen);
        v.Field("helpScreen", helpScreen);
        v.Field("languageSelectScreen", languageSelectScreen);
        v.Field("watchAdPopup", watchAdPopup);
        v.Field("loadingScreen", loadingScreen);
        v.Field("disclaimerScreen", disclaimerScreen);
        v.Field("descriptionScreen", descriptionScreen);
        v.Field("screenshotsScreen", screenshotsScreen);
        v.Field("installMinecraftPopup", installMinecraftPopup);
        v.Field("savingScreen", savingScreen);
        v.Field("savingResult", savingResult);
        v.Field("connectionCheckPhrase", connectionCheckPhrase);
    }

protected:
    void OnCreate() override;

private:
    using Group = engine::Handle<ui::ScreenGroup>;

    void ResetBlockRaycasts();
    void HideAllScreens();
    void ShowScreenWithAnimation(Group target, WindowType screen);

    void HideScreenWithAnimation(Group target, WindowType screen);
    // The disclaimer or the policy opened over the help screen while its close waited for the
    // ad step: they leave with it, else they would stay in view with no input.
    void HideLayersOverHelp();
    // The nine content groups, in the order the bulk operations walk them.
    std::array<Group*, 9> ContentGroups();

    Group privacyPolicyScreen;
    Group mainMenuScreen;
    Group helpScreen;
    Group languageSelectScreen;
    Group watchAdPopup;
    Group loadingScreen;
    Group disclaimerScreen;
    Group descriptionScreen;
    Group screenshotsScreen;
    Group installMinecraftPopup;
    Group savingScreen;
    Group savingResult;
    std::string connectionCheckPhrase = "checking_connection";

    engine::Handle<ui::ScrollView> policyScrollView;
    engine::Handle<PrivacyPolicyScreen> policyPopupScript;
    engine::Handle<ui::Canvas> loadingScreenCanvas;
    engine::Handle<ui::Canvas> savingScreenCanvas;
    engine::Handle<WatchAdPopup> watchAdPopupScript;
    engine::Handle<LoadingTextAnimator> loadingTextAnimator;
    engine::Handle<SaveResultPopup> saveResultPopup;

    std::function<void()> onPolicyScreenClose;
    std::function<void()> onDisclaimerScreenClose;
    // The main menu is sliding out for a screen that opens when the slide ends.
    bool m_screenOpening = false;
    // Whether the disclaimer showing was opened as a second layer.
    bool m_disclaimerOverAScreen = false;
    InterstitialStep m_interstitialStep;
};

/*
 * Switches the app's screens by writing each group's alpha and input flag, and plays their slides
 * and fades through the tween controller. Opening a sliding screen first slides the main menu out;
 * closing one goes through the loading popup and the interstitial step, then slides it away and
 * brings the menu back. Those later stages run from continuations that look the manager up again
 * through Core. Two flags link the calls: m_screenOpening marks a menu slide that another screen
 * may cancel, and IsSecondLayer marks a screen opened over another one, which then keeps its alpha
 * and input.
 */
#include "screens/WindowsManager.h"

#include <utility>
#include <vector>

#include "ads/AdsManager.h"
#include "core/Core.h"
#include "core/DoWithDelay.h"
#include "core/WatchAdPopup.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/UiFrame.h"
#include "screens/BasePopup.h"
#include "screens/LoadingTextAnimator.h"
#include "screens/PrivacyPolicyScreen.h"
#include "screens/SaveResultPopup.h"
#include "screens/TweenController.h"

ENGINE_REGISTER_COMPONENT(WindowsManager);

namespace {

using Group = engine::Handle<ui::ScreenGroup>;

// The only values the manager writes: shown is alpha 1 with input, hidden alpha 0 without.
void Show(const Group& group) {
    if (ui::ScreenGroup* g = group.Get()) {
        g->SetBlocksInput(true);
        g->SetAlpha(1);
    }
}
void Hide(const Group& group) {
    if (ui::ScreenGroup* g = group.Get()) {
        g->SetBlocksInput(false);
        g->SetAlpha(0);
    }
}
void SetBlocksInput(const Group& group, bool blocks) {
    if (ui::ScreenGroup* g = group.Get())
        g->SetBlocksInput(blocks);
}
void SetSortingOrder(const engine::Handle<ui::Canvas>& canvas, int order) {
    if (ui::Canvas* c = canvas.Get())
        c->SetSortingOrder(order);
}

// Written to the loading and saving canvases; the manager leaves the order of the other screens
// untouched.
constexpr int kOverlayShownOrder = 9;
constexpr int kOverlayHiddenOrder = -1;
constexpr float kHideSlideDelay = 0.1f;

// Later steps run from continuations, which reach the manager and the transition player through
// Core, as every other part does.
WindowsManager* Windows() {
    return Core::Instance()->WindowsManager();
}
void PlayTween(WindowType type, std::function<void()> onFinish, bool forward) {
    Core::Instance()->TweenController()->PlayTween(type, std::move(onFinish), forward);
}

// Yields an empty handle for an unset group. The users of the handles cached in OnCreate test them
// first, so a scene may lack a part.
template <class T>
engine::Handle<T> FindOn(const Group& group, bool inChildren) {
    if (!group)
        return {};
    engine::GameObject& object = group->GetGameObject();
    return engine::Handle<T>(inChildren ? object.GetComponentInChildren<T>()
                                        : object.GetComponent<T>());
}

}  // namespace

void WindowsManager::OnCreate() {
    policyScrollView = FindOn<ui::ScrollView>(privacyPolicyScreen, true);
    policyPopupScript = FindOn<PrivacyPolicyScreen>(privacyPolicyScreen, false);
    loadingScreenCanvas = FindOn<ui::Canvas>(loadingScreen, false);
    savingScreenCanvas = FindOn<ui::Canvas>(savingScreen, false);
    saveResultPopup = FindOn<SaveResultPopup>(savingResult, false);
    // The caption animator is looked up below the loading canvas, so without that canvas there is
    // no caption animation.
    if (loadingScreenCanvas) {
        loadingTextAnimator = engine::Handle<LoadingTextAnimator>(
            loadingScreenCanvas->GetGameObject().GetComponentInChildren<LoadingTextAnimator>());
    }
    watchAdPopupScript = FindOn<WatchAdPopup>(watchAdPopup, false);
}

// Leaves out the loading, saving and save-result groups, so the bulk resets below neither hide
// them nor take their input. The pointers refer to members and must not outlive the manager. A new
// content screen belongs in this list, or it would keep its input when others open and OnBack
// would overlook it.
std::array<Group*, 9> WindowsManager::ContentGroups() {
    return {&privacyPolicyScreen,  &mainMenuScreen,    &helpScreen,
            &languageSelectScreen, &disclaimerScreen,  &watchAdPopup,
            &descriptionScreen,    &screenshotsScreen, &installMinecraftPopup};
}

// Gathers the groups that are visible and take input, lets the UI builder pick the topmost, and
// closes it through its own handler, so the same steps run as for a tap. The result is false when
// no group qualifies, when the main menu, loading or saving is on top, or when the top object has
// no BasePopup.
bool WindowsManager::OnBack() {
    std::vector<const engine::GameObject*> seen;
    auto consider = [&seen](const Group& group) {
        ui::ScreenGroup* g = group.Get();
        if (!g || !g->BlocksInput() || !g->GetGameObject().IsActiveInHierarchy() ||
            ui::UiFrameBuilder::EffectiveAlpha(g->GetGameObject()) <= 0)
            return;
        seen.push_back(&g->GetGameObject());
    };
    for (Group* group : ContentGroups())
        consider(*group);
    for (Group* group : {&loadingScreen, &savingScreen, &savingResult})
        consider(*group);
    const engine::GameObject* top = ui::UiFrameBuilder::Topmost(GetScene(), seen);
    if (!top)
        return false;
    auto is = [top](const Group& group) { return group && &group->GetGameObject() == top; };
    if (is(mainMenuScreen) || is(loadingScreen) || is(savingScreen))
        return false;
    // The offer is answered through its No handler instead of a BasePopup close.
    if (is(watchAdPopup)) {
        if (watchAdPopupScript)
            watchAdPopupScript->OnNoButtonClick();
        return true;
    }
    auto* popup = top->GetComponent<BasePopup>();
    if (popup)
        popup->OnCloseEvent();
    return popup != nullptr;
}

// Alpha is untouched: visible screens stay visible but stop taking taps until some call gives one
// its input back.
void WindowsManager::ResetBlockRaycasts() {
    for (Group* group : ContentGroups())
        SetBlocksInput(*group, false);
}

// The input flags stay as they are, which is why both callers run ResetBlockRaycasts first.
void WindowsManager::HideAllScreens() {
    for (Group* group : ContentGroups()) {
        if (ui::ScreenGroup* g = group->Get())
            g->SetAlpha(0);
    }
}

// Hands the continuation to m_interstitialStep if that is set, else to the ads manager, else runs
// it at once. In the last case it finishes before this call returns, so callers put whatever
// follows the ad inside it and nothing after the call.
void WindowsManager::LoadInterstitial(std::function<void()> continuation) {
    if (m_interstitialStep) {
        m_interstitialStep(std::move(continuation));
        return;
    }
    // Without an ads manager in the scene there is no ad to wait for: closes still go on.
    if (AdsManager* ads = Core::Instance()->AdsManager()) {
        ads->LoadAdmobInterstitial(std::move(continuation));
    } else if (continuation) {
        continuation();
    }
}

void WindowsManager::ShowScreenWithAnimation(Group target, WindowType screen) {
    // The main menu keeps its input while it slides out: a second screen button replaces the slide.
    m_screenOpening = true;
    // Asking for help and then for screenshots within the half-second slide replaces the first
    // slide and drops its action, so just the screenshots screen appears.
    PlayTween(
        WindowType::MainMenu,
        [target, screen] {
            WindowsManager* windows = Windows();
            windows->m_screenOpening = false;
            // Must precede Show: the menu still holds its input, and the target is itself one of
            // the content groups being cleared.
            windows->ResetBlockRaycasts();
            // A long page starts at its top each time, not where the last reader left it.
            if (ui::ScrollView* view =
                    target ? target->GetGameObject().GetComponentInChildren<ui::ScrollView>()
                           : nullptr) {
                view->SetVerticalNormalizedPosition(1);
            }
            Show(target);
            PlayTween(screen, nullptr, true);
        },
        false);
}

// Called first by screens that may open during the menu slide. Left running, that slide would end
// by clearing the input of the content groups, possibly the newcomer's too, and showing the old
// target. With no opening under way the menu is not touched.
void WindowsManager::CancelScreenOpening() {
    if (!std::exchange(m_screenOpening, false))
        return;
    Core::Instance()->TweenController()->SlideBackToRest(WindowType::MainMenu);
}

// The stages are loading popup, ad step, 0.1-second pause, 0.5-second slide, then the main menu,
// so the menu starts to return about 0.6 seconds after the ad step ends.
void WindowsManager::HideScreenWithAnimation(Group target, WindowType screen) {
    engine::Log::Warning("HIDE WITH ANIM");
    ShowLoadingAdPopup();
    // The screen stays in place, taking input, until the interstitial step is over.
    LoadInterstitial([target, screen] {
        engine::Log::Warning("HIDE WITH ANIM AD CB");
        WindowsManager* windows = Windows();
        windows->HideLoadingAdPopup();
        // The screen is leaving: a tap on it now would start a second hide that ends after the
        // user has moved on, taking input from whatever they opened meanwhile.
        SetBlocksInput(target, false);
        DoWithDelay(*windows, kHideSlideDelay, [target, screen] {
            engine::Log::Warning("PLAY HIDE TWEEN");
            PlayTween(
                screen,
                [target] {
                    engine::Log::Warning("HIDE WITH ANIM TWEEN FINISHED");
                    Windows()->ResetBlockRaycasts();
                    SetBlocksInput(target, false);
                    // False leaves the alphas alone: the slide has already carried the target out
                    // of view.
                    Windows()->ShowStartMenu(false);
                },
                false);
        });
    });
}

// The input reset and the optional hiding also cover the main menu group, so Show has to come
// last. The new menu tween replaces a slide-out still running, so the pending opening is dropped
// together with its flag.
void WindowsManager::ShowStartMenu(bool withAllScreensHide) {
    m_screenOpening = false;
    PlayTween(WindowType::MainMenu, nullptr, true);
    ResetBlockRaycasts();
    if (withAllScreensHide)
        HideAllScreens();
    Show(mainMenuScreen);
}

void WindowsManager::HideStartMenu() {
    m_screenOpening = false;
    // Stopping discards the slide's action, so a screen waiting for the menu to leave does not
    // open afterwards.
    Core::Instance()->TweenController()->StopTween(WindowType::MainMenu);
    ResetBlockRaycasts();
    if (mainMenuScreen)
        mainMenuScreen->SetAlpha(0);
}

void WindowsManager::ShowPolicyScreen(std::function<void()> callback) {
    CancelScreenOpening();
    engine::Log::Info("Show policy screen");
    if (policyScrollView)
        policyScrollView->SetVerticalNormalizedPosition(1);
    onPolicyScreenClose = std::move(callback);
    // As a second layer the policy lies over a screen that keeps its alpha and input. Otherwise
    // the content groups are cleared first, the policy's own included, so Show has to follow.
    if (!IsSecondLayer) {
        ResetBlockRaycasts();
        HideAllScreens();
    }
    Show(privacyPolicyScreen);
}

// The layer flag is read inside the continuation, so its value after the ad step decides between
// uncovering the screen beneath and returning to the main menu. With `withCallback` false the
// stored continuation is neither run nor cleared; the next ShowPolicyScreen overwrites it.
void WindowsManager::HidePolicyScreen(bool withCallback) {
    ShowLoadingAdPopup();
    LoadInterstitial([withCallback] {
        WindowsManager* windows = Windows();
        if (withCallback) {
            // Run from a copy, since it may store a new one; cleared afterwards all the same, so a
            // kept continuation runs at most once.
            if (auto kept = windows->onPolicyScreenClose)
                kept();
            windows->onPolicyScreenClose = nullptr;
        }
        windows->HideLoadingAdPopup();
        if (windows->IsSecondLayer) {
            windows->IsSecondLayer = false;
            Hide(windows->privacyPolicyScreen);
        } else {
            windows->HidePolicySimple();
            windows->ShowStartMenu(true);
        }
        if (Core::Instance()->IsFirstAdRun && windows->policyPopupScript)
            windows->policyPopupScript->DisableButtons();
    });
}

void WindowsManager::HidePolicySimple() {
    ResetBlockRaycasts();
    if (privacyPolicyScreen)
        privacyPolicyScreen->SetAlpha(0);
}

void WindowsManager::ShowDescriptionScreen() {
    ShowScreenWithAnimation(descriptionScreen, WindowType::ModDescription);
}

void WindowsManager::HideDescriptionScreen() {
    HideScreenWithAnimation(descriptionScreen, WindowType::ModDescription);
}

void WindowsManager::ShowScreenshotsScreen() {
    ShowScreenWithAnimation(screenshotsScreen, WindowType::ModScreenshots);
}

void WindowsManager::HideScreenshotsScreen() {
    HideScreenWithAnimation(screenshotsScreen, WindowType::ModScreenshots);
}

void WindowsManager::ShowHelpScreen() {
    ShowScreenWithAnimation(helpScreen, WindowType::Help);
}

void WindowsManager::HideHelpScreen(std::function<void()> onFinish) {
    ShowLoadingAdPopup();
    LoadInterstitial([onFinish = std::move(onFinish)] {
        WindowsManager* windows = Windows();
        // Input goes first, so help cannot be tapped again while it slides. What comes next is up
        // to onFinish: with an empty one, no content group has input until another call gives it.
        windows->ResetBlockRaycasts();
        windows->HideLayersOverHelp();
        PlayTween(WindowType::Help, onFinish, false);
    });
}

void WindowsManager::HideLayersOverHelp() {
    if (std::exchange(m_disclaimerOverAScreen, false))
        Hide(disclaimerScreen);
    // The flag can also be set while just the disclaimer is open, so the policy's alpha confirms
    // that it is the layer on top.
    if (IsSecondLayer && privacyPolicyScreen && privacyPolicyScreen->Alpha() > 0) {
        IsSecondLayer = false;
        Hide(privacyPolicyScreen);
    }
}

void WindowsManager::ShowLanguagePopup() {
    CancelScreenOpening();
    ResetBlockRaycasts();
    // Sets input alone; the alpha is left to the fade.
    SetBlocksInput(languageSelectScreen, true);
    PlayTween(WindowType::Language, nullptr, true);
}

void WindowsManager::HideLanguagePopup() {
    ShowLoadingAdPopup();
    LoadInterstitial([] {
        WindowsManager* windows = Windows();
        windows->ResetBlockRaycasts();
        SetBlocksInput(windows->languageSelectScreen, false);
        PlayTween(WindowType::Language, nullptr, false);
        windows->ShowStartMenu(true);
    });
}

void WindowsManager::ShowLoadingAdPopup() {
    Core* core = Core::Instance();
    // Offline and outside the first ad run no popup appears; online, or during the first ad run,
    // it does. Callers hide it afterwards in either case, which is harmless when it was not shown.
    if (!core->IsInternetConnected && !core->IsFirstAdRun)
        return;
    if (loadingTextAnimator)
        loadingTextAnimator->StartTextAnimation();
    SetSortingOrder(loadingScreenCanvas, kOverlayShownOrder);
    Show(loadingScreen);
}

// Shares the overlay of the ad step but skips its connection test and shows its own word for this
// run. HideLoadingAdPopup takes it down again.
void WindowsManager::ShowConnectionCheckPopup() {
    CancelScreenOpening();
    if (loadingTextAnimator)
        loadingTextAnimator->StartTextAnimation(connectionCheckPhrase);
    SetSortingOrder(loadingScreenCanvas, kOverlayShownOrder);
    Show(loadingScreen);
}

void WindowsManager::HideLoadingAdPopup() {
    if (loadingTextAnimator)
        loadingTextAnimator->StopTextAnimation();
    SetSortingOrder(loadingScreenCanvas, kOverlayHiddenOrder);
    Hide(loadingScreen);
}

void WindowsManager::ShowSavingPopup() {
    CancelScreenOpening();
    SetSortingOrder(savingScreenCanvas, kOverlayShownOrder);
    Show(savingScreen);
}

void WindowsManager::HideSavingPopup() {
    SetSortingOrder(savingScreenCanvas, kOverlayHiddenOrder);
    Hide(savingScreen);
}

void WindowsManager::ShowSaveResultPopup(SaveStatus status) {
    CancelScreenOpening();
    // None leaves the earlier text and mark in place and still shows the popup. The content groups
    // keep their input flags, so closing it has nothing to restore.
    if (status != SaveStatus::None && saveResultPopup)
        saveResultPopup->SetSavingResultText(status);
    Show(savingResult);
}

void WindowsManager::HideSaveResultPopup() {
    Hide(savingResult);
}

void WindowsManager::ShowWatchAdPopup(bool isAuto) {
    CancelScreenOpening();
    if (watchAdPopupScript)
        watchAdPopupScript->IsAuto = isAuto;
    Show(watchAdPopup);
    PlayTween(WindowType::WatchAd, nullptr, true);
}

// The offer goes at once, without a fade-out. Showing it left the other screens' input flags
// alone, so none are restored here.
void WindowsManager::HideWatchAdPopup() {
    Core::Instance()->TweenController()->StopFade(WindowType::WatchAd);
    Hide(watchAdPopup);
}

void WindowsManager::ShowDisclaimerScreen(std::function<void()> callback) {
    CancelScreenOpening();
    onDisclaimerScreenClose = std::move(callback);
    m_disclaimerOverAScreen = IsSecondLayer;
    // Over another screen, that screen keeps its input; otherwise the content groups lose theirs
    // before the disclaimer gets its own.
    if (!IsSecondLayer)
        ResetBlockRaycasts();
    Show(disclaimerScreen);
}

void WindowsManager::HideDisclaimerScreen(bool withCallback) {
    // Closes back to the screen it was opened over, also when a policy close cleared the flag
    // meanwhile: else nothing would take input.
    const bool overAScreen = std::exchange(m_disclaimerOverAScreen, false);
    // When false, the kept continuation stays stored, unrun, until the next opening replaces it.
    if (withCallback) {
        if (auto kept = onDisclaimerScreenClose)
            kept();
        onDisclaimerScreenClose = nullptr;
    }
    if (!IsSecondLayer && !overAScreen)
        ResetBlockRaycasts();
    Hide(disclaimerScreen);
}

void WindowsManager::ShowInstallMinecraftPopup() {
    CancelScreenOpening();
    ResetBlockRaycasts();
    Show(installMinecraftPopup);
}

void WindowsManager::HideInstallMinecraftPopup() {
    ResetBlockRaycasts();
    Hide(installMinecraftPopup);
    // The main menu gets its input back directly, with no slide or alpha change, since opening the
    // popup altered neither.
    SetBlocksInput(mainMenuScreen, true);
}

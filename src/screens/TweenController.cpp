/*
 * Picks the element, start position and kind of transition from the window type, then builds a new
 * tween, slide or fade, and plays it. The tween goes into its window's handle, through which the
 * stop methods reach it later; an empty handle makes them do nothing. Hiding uses the same two
 * ends as showing, swapped. A slide's finish action travels with its tween, so callers can chain
 * the next step of a screen change to the end of the slide.
 */
#include "screens/TweenController.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Layout.h"

ENGINE_REGISTER_COMPONENT(TweenController);

void TweenController::PlayTween(WindowType wType, std::function<void()> onFinish, bool forward) {
    const ui::Vec3 rest{0, 0, 0};
    switch (wType) {
        case WindowType::MainMenu:
            mainMenuTween = PlayPosTweenInternal(mainMenuTweenGO.Get(), {mainMenuStartPos, 0, 0},
                                                 rest, kDuration, forward, std::move(onFinish));
            break;
        case WindowType::Help:
            // Help moves along y; the other slides move along x.
            helpMenuTween = PlayPosTweenInternal(helpMenuTweenGO.Get(), {0, helpMenuStartPos, 0},
                                                 rest, kDuration, forward, std::move(onFinish));
            break;
        case WindowType::ModDescription:
            descrMenuTween =
                PlayPosTweenInternal(descriptionMenuTweenGO.Get(), {descriptionMenuStartPos, 0, 0},
                                     rest, kDuration, forward, std::move(onFinish));
            break;
        case WindowType::ModScreenshots:
            screensMenuTween =
                PlayPosTweenInternal(screensMenuTweenGO.Get(), {screensMenuStartPos, 0, 0}, rest,
                                     kDuration, forward, std::move(onFinish));
            break;
        case WindowType::Language:
            // PlayFade takes the opposite flag: a show passes false and fades from 0 to 1, a hide
            // passes true and fades from 1 to 0.
            langMenuTween = PlayFade(langMenuTweenGO.Get(), !forward);
            break;
        case WindowType::WatchAd:
            // The offer only ever fades in, whichever direction is asked.
            watchAdTween = PlayFade(watchAdTweenGO.Get(), false);
            break;
        default:
            break;
    }
}

// The positions are given in show order for both directions; `forward` alone decides which one the
// slide begins at.
tween::PositionTween* TweenController::PlayPosTweenInternal(engine::GameObject* targetGO,
                                                            ui::Vec3 startPos, ui::Vec3 endPos,
                                                            float duration, bool forward,
                                                            std::function<void()> onFinish) {
    // Without an element there is no slide, and `onFinish` is dropped without being run.
    if (!targetGO)
        return nullptr;
    ui::Layout::SetLocalPosition(*targetGO, startPos);
    // The replaced slide never raises its finished event, so its action never runs.
    if (auto* previous = tween::Tween::Find<tween::PositionTween>(*targetGO))
        previous->Remove();
    tween::PositionTween& slide = tween::PositionTween::AddTo(*targetGO);
    SetOnFinishCallback(std::move(onFinish), slide);
    slide.from = startPos;
    slide.to = endPos;
    // With a start of -800 and rest at 0, a show runs from -800 to 0 and a hide from 0 to -800.
    if (!forward)
        ReverseTween(slide);
    slide.SetDuration(duration);
    slide.Play(true);
    return &slide;
}

tween::AlphaTween* TweenController::PlayFade(engine::GameObject* targetGO, bool reverse) {
    if (!targetGO)
        return nullptr;
    // Two fades on one element would both write its alpha, so the earlier one goes first. The new
    // fade has fixed ends and does not take over the alpha the old one had reached.
    if (auto* previous = tween::Tween::Find<tween::AlphaTween>(*targetGO))
        previous->Remove();
    tween::AlphaTween& fade = tween::AlphaTween::AddTo(*targetGO);
    fade.from = 0;
    fade.to = 1;
    if (reverse)
        ReverseTween(fade);
    fade.SetDuration(kDuration);
    fade.Play(true);
    return &fade;
}

void TweenController::SetOnFinishCallback(std::function<void()> callback,
                                          tween::Tween& targetTween) {
    engine::Handle<tween::Tween> handle(&targetTween);
    targetTween.SetOnFinished([handle, callback = std::move(callback)] {
        if (tween::Tween* t = handle.Get())
            t->ClearOnFinished();
        if (callback)
            callback();
    });
}

// The description and screenshots slides are not handled here, nor is the offer's fade, which
// StopFade covers; a call for them changes nothing.
void TweenController::StopTween(WindowType wType) {
    switch (wType) {
        case WindowType::MainMenu:
            StopPosTweenInternal(mainMenuTween.Get(), {mainMenuStartPos, 0, 0});
            break;
        case WindowType::Help:
            StopPosTweenInternal(helpMenuTween.Get(), {0, helpMenuStartPos, 0});
            break;
        case WindowType::Language:
            // The end depends on the direction last played: alpha 1 for a show, 0 for a hide.
            if (tween::AlphaTween* fade = langMenuTween.Get())
                fade->JumpToEnd();
            break;
        default:
            break;
    }
}

void TweenController::SlideBackToRest(WindowType wType) {
    engine::GameObject* menu = mainMenuTweenGO.Get();
    if (wType != WindowType::MainMenu || !menu)
        return;
    // Read before the new slide is built, because PlayPosTweenInternal puts the element at the
    // start it is given. Passing the present position keeps the menu from jumping.
    const ui::Vec3 at = ui::Layout::GetLocalPosition(*menu);
    // The part of the full distance still to cover: with a start of -800 and x at -200 it is 0.25,
    // so the way back takes 0.125 seconds. A start of 0 gives 0 instead of a division by zero, and
    // the cap below keeps the time within 0.5 seconds.
    const float fraction = mainMenuStartPos != 0 ? std::abs(at.x / mainMenuStartPos) : 0.0f;
    mainMenuTween = PlayPosTweenInternal(menu, at, {0, 0, 0}, kDuration * std::min(fraction, 1.0f),
                                         true, nullptr);
}

void TweenController::StopFade(WindowType wType) {
    if (wType != WindowType::WatchAd)
        return;
    if (tween::AlphaTween* fade = watchAdTween.Get())
        fade->SetEnabled(false);
}

void TweenController::StopPosTweenInternal(tween::PositionTween* targetTween, ui::Vec3 targetPos) {
    if (!targetTween)
        return;
    // The tween is disabled before the position is written; a running slide would move the element
    // away again at its next step.
    targetTween->SetEnabled(false);
    ui::Layout::SetLocalPosition(targetTween->GetGameObject(), targetPos);
}

void TweenController::SetPositionToTarget(engine::GameObject* element, float tX, float tY,
                                          float tZ) {
    if (element)
        ui::Layout::SetLocalPosition(*element, {tX, tY, tZ});
}

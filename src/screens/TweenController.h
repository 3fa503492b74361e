#pragma once

#include <functional>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/tween/AlphaTween.h"
#include "platform/tween/PositionTween.h"
#include "platform/ui/Geometry.h"
#include "screens/WindowType.h"

// Plays the screens' show and hide transitions: 0.5-second slides between a start position out of
// view and the rest position (0, 0, 0), and 0.5-second fades. Each transition adds a fresh tween
// to its element and removes the previous one there, so a replaced slide never runs its action.
class TweenController : public engine::Component {
    ENGINE_COMPONENT(TweenController)

public:
    // Starts the transition of `wType` and returns at once. `forward` shows, otherwise hides.
    // `onFinish` (slides only) runs once when the slide ends, unless it was replaced or stopped.
    // Window types without a transition are ignored, `onFinish` included.
    void PlayTween(WindowType wType, std::function<void()> onFinish, bool forward);
    // Stops a transition at once: a slide goes to its start position without running its
    // action; the language fade jumps to its end.
    void StopTween(WindowType wType);
    // Sends the main menu back to its rest position from wherever its slide has taken it, at the
    // slide's speed and without the replaced slide's action: an open that another screen
    // overtook gives the menu back. Other window types are ignored.
    void SlideBackToRest(WindowType wType);
    // Stops the offer's fade where it is, so the alpha the window manager writes next stays:
    // a fade-in cut short by a quick No must not bring the hidden offer back. Other window
    // types are ignored.
    void StopFade(WindowType wType);
    void SetPositionToTarget(engine::GameObject* element, float tX, float tY, float tZ);

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("mainMenuTweenGO", mainMenuTweenGO);
        v.Field("mainMenuStartPos", mainMenuStartPos);
        v.Field("descriptionMenuTweenGO", descriptionMenuTweenGO);
        v.Field("descriptionMenuStartPos", descriptionMenuStartPos);
        v.Field("screensMenuTweenGO", screensMenuTweenGO);
        v.Field("screensMenuStartPos", screensMenuStartPos);
        v.Field("helpMenuTweenGO", helpMenuTweenGO);
        v.Field("helpMenuStartPos", helpMenuStartPos);
        v.Field("langMenuTweenGO", langMenuTweenGO);
        v.Field("watchAdTweenGO", watchAdTweenGO);
    }

private:
    static constexpr float kDuration = 0.5f;

    tween::PositionTween* PlayPosTweenInternal(engine::GameObject* targetGO, ui::Vec3 startPos,
                                               ui::Vec3 endPos, float duration, bool forward,
                                               std::function<void()> onFinish);
    tween::AlphaTween* PlayFade(engine::GameObject* targetGO, bool reverse);
    static void StopPosTweenInternal(tween::PositionTween* targetTween, ui::Vec3 targetPos);
    static void SetOnFinishCallback(std::function<void()> callback, tween::Tween& targetTween);
    template <class T>
    static void ReverseTween(T& targetTween) {
        std::swap(targetTween.from, targetTween.to);
    }

    engine::Handle<engine::GameObject> mainMenuTweenGO;
    float mainMenuStartPos = 0;
    engine::Handle<engine::GameObject> descriptionMenuTweenGO;
    float descriptionMenuStartPos = 0;
    engine::Handle<engine::GameObject> screensMenuTweenGO;
    float screensMenuStartPos = 0;
    engine::Handle<engine::GameObject> helpMenuTweenGO;
    float helpMenuStartPos = 0;
    engine::Handle<engine::GameObject> langMenuTweenGO;
    engine::Handle<engine::GameObject> watchAdTweenGO;

    engine::Handle<tween::AlphaTween> langMenuTween;
    engine::Handle<tween::AlphaTween> watchAdTween;
    engine::Handle<tween::PositionTween> mainMenuTween;
    engine::Handle<tween::PositionTween> helpMenuTween;
    engine::Handle<tween::PositionTween> descrMenuTween;
    engine::Handle<tween::PositionTween> screensMenuTween;
};

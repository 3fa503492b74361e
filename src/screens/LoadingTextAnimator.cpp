/*
 * Runs one looping task that rewrites the label with a cached translated word plus a growing run
 * of dots, waiting `delay` seconds between steps. Starting stops the old loop, reads the word,
 * then launches a new one.
 */
#include "screens/LoadingTextAnimator.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/localization/Localization.h"

ENGINE_REGISTER_COMPONENT(LoadingTextAnimator);

void LoadingTextAnimator::OnCreate() {
    targetText = GetComponent<ui::TextMeshLabel>();
}

void LoadingTextAnimator::OnStart() {
    StartTextAnimation();
}

void LoadingTextAnimator::StartTextAnimation() {
    StartTextAnimation(localizationKey);
}

void LoadingTextAnimator::StartTextAnimation(const std::string& phrase) {
    StopTextAnimation();
    UpdateLocalizedStr(phrase);
    animationTask = StartTask(UpdateText());
}

void LoadingTextAnimator::StopTextAnimation() {
    if (animationTask.IsRunning())
        animationTask.Stop();
    animationTask = {};
}

void LoadingTextAnimator::UpdateLocalizedStr(const std::string& phrase) {
    // A phrase without a translation leaves the earlier word in place.
    if (auto translation = localization::Localization::GetTranslation(phrase))
        localizedStr = std::move(translation->text);
}

engine::Task LoadingTextAnimator::UpdateText() {
    for (;;) {
        // From a fresh start, counts 1, 2 and 3 give one to three dots, and 4 wraps to 0 with
        // none.
        ++counter;
        if (counter >= 4) {
            counter = 0;
            suffix.clear();
        } else {
            suffix += '.';
        }
        if (targetText)
            targetText->SetText(localizedStr + suffix);
        co_await engine::Seconds{delay};
    }
}

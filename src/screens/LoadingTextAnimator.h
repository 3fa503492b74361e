#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Task.h"
#include "platform/ui/TextMeshLabel.h"

// Animates the loading popup's caption: a localized word followed by zero to three dots, one more
// every `delay` seconds, then none again. A restart goes on from the dot count it stopped at.
class LoadingTextAnimator : public engine::Component {
    ENGINE_COMPONENT(LoadingTextAnimator)

public:
    // (Re)starts the animation; its first step runs at once.
    void StartTextAnimation();
    // The same with the word of `phrase` for this run only; the next plain start shows the
    // scene's word again.
    void StartTextAnimation(const std::string& phrase);
    // Harmless when nothing runs. The label keeps the last step's text.
    void StopTextAnimation();

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("localizationKey", localizationKey);
        v.Field("delay", delay);
    }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    // The word is read only here, so a language change shows at the next start.
    void UpdateLocalizedStr(const std::string& phrase);
    engine::Task UpdateText();

    std::string localizationKey;
    float delay = 1.0f;

    engine::Handle<ui::TextMeshLabel> targetText;
    std::string localizedStr;
    std::string suffix;
    int counter = 0;
    engine::TaskHandle animationTask;
};

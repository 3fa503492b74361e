#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

// Plays the click sound of buttons and close actions through the audio source on its own object.
class SoundsManager : public engine::Component {
    ENGINE_COMPONENT(SoundsManager)

public:
    // One-shot: rapid taps overlap instead of cutting each other off.
    void PlayClick();

    void Reflect(engine::FieldVisitor& v) override { v.Field("clickClip", clickClip); }

protected:
    void OnCreate() override;

private:
    std::string clickClip;  // asset path
    std::shared_ptr<audio::AudioClip> m_clickClip;
    engine::Handle<audio::AudioSource> mainSource;
};

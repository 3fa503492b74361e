#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace audio {

// Plays clips from its scene object. One-shot playbacks overlap: each call starts its own, mixed
// with those still playing, so rapid taps don't cut each other off.
class AudioSource : public engine::Component {
    ENGINE_COMPONENT(AudioSource)

public:
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
    // The clip at an asset path.
    void PlayOneShot(const std::string& path, float volumeScale = 1);
    // The source's own clip, as the scene names it.
    void PlayOneShot();

    float Volume() const { return volume; }
    void SetVolume(float value) { volume = value; }
    bool IsMuted() const { return mute; }
    void SetMuted(bool value) { mute = value; }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("clip", clip);
        v.Field("volume", volume);
        v.Field("mute", mute);
    }

protected:
    void OnCreate() override;

private:
    std::string clip;  // asset path
    float volume = 1;
    bool mute = false;
    std::shared_ptr<AudioClip> m_clip;
};

}  // namespace audio

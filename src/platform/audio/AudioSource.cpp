#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/Audio.h"
#include "platform/engine/ComponentRegistry.h"

namespace audio {

ENGINE_REGISTER_COMPONENT(AudioSource);

void AudioSource::OnCreate() {
    // Loaded with the scene, so a missing file is an error at start-up, not at the first tap.
    if (!clip.empty())
        m_clip = Audio::Clip(clip);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& one, float volumeScale) {
    AudioDevice* device = Audio::Device();
    if (!one || !device || mute || !IsActiveAndEnabled())
        return;
    device->PlayOneShot(*one, std::clamp(volume * volumeScale, 0.0f, 1.0f));
}

void AudioSource::PlayOneShot(const std::string& path, float volumeScale) {
    PlayOneShot(Audio::Clip(path), volumeScale);
}

void AudioSource::PlayOneShot() {
    if (!m_clip && !clip.empty())
        m_clip = Audio::Clip(clip);
    PlayOneShot(m_clip);
}

}  // namespace audio

#pragma once

// Backend-internal: sound for headless runs.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace sdl {

// Decodes every clip as a real device would, so a missing or broken sound file is still an error
// at start-up, and counts one-shots by their length in game time; it opens no audio device and
// starts no thread, so a headless run starts and quits without waiting for one.
class SilentAudioDevice final : public audio::AudioDevice {
public:
    std::shared_ptr<audio::AudioClip> LoadClip(const std::string& path,
                                               std::string& error) override;
    void PlayOneShot(const audio::AudioClip& clip, float volume) override;
    int PlayingCount() const override;

private:
    mutable std::vector<double> m_ends;  // game time at which each playing one-shot ends
};

}  // namespace sdl

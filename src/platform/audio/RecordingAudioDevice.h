#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace audio {

// A silent device that records every playback, for tests and headless checks. Clips load from
// any existing file and last `clipLength` seconds; time comes from a function (game time).
class RecordingAudioDevice final : public AudioDevice {
public:
    struct Play {
        std::string clip;
        float volume;
        double start;
        double end;
    };

    explicit RecordingAudioDevice(std::function<double()> now, float clipLength = 0.25f)
        : m_now(std::move(now)), m_clipLength(clipLength) {}

    std::shared_ptr<AudioClip> LoadClip(const std::string& path, std::string& error) override;
    void PlayOneShot(const AudioClip& clip, float volume) override;
    int PlayingCount() const override;

    const std::vector<Play>& Plays() const { return m_plays; }
    int PlayCount() const { return static_cast<int>(m_plays.size()); }

private:
    std::function<double()> m_now;
    float m_clipLength;
    std::vector<Play> m_plays;
};

}  // namespace audio

#pragma once

// Backend-internal: sound through SDL2_mixer.

#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace sdl {

struct Mixer;

// Plays each one-shot on a channel of its own, adding channels when all are busy, so clicks in
// quick succession overlap. Without a sound card it runs on SDL's silent driver: clips still load
// and play (and count), only nothing is heard.
class SdlAudioDevice final : public audio::AudioDevice {
public:
    // `silent` goes straight to the silent driver. Null only when not even that one starts.
    static std::unique_ptr<SdlAudioDevice> Open(bool silent, std::string& error);
    ~SdlAudioDevice() override;

    std::shared_ptr<audio::AudioClip> LoadClip(const std::string& path,
                                               std::string& error) override;
    void PlayOneShot(const audio::AudioClip& clip, float volume) override;
    int PlayingCount() const override;

    // "dummy" when silent.
    const std::string& DriverName() const;

private:
    explicit SdlAudioDevice(std::shared_ptr<Mixer> mixer) : m_mixer(std::move(mixer)) {}
    std::shared_ptr<Mixer> m_mixer;
};

}  // namespace sdl

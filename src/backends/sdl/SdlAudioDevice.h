#pragma once

// Backend-internal: sound through SDL's own audio device and WAV reader.

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace sdl {

struct Mixer;

// Reads a WAV file whole, refusing one over the size a one-shot clip could need. The samples are
// freed with SDL_FreeWAV.
bool LoadWavFile(const std::string& path, SDL_AudioSpec& spec, Uint8*& samples, Uint32& bytes,
                 std::string& error);

// Mixes any number of one-shots (up to a cap, where the oldest gives way) into one device, so
// clicks in quick succession overlap. Without a sound card it runs on SDL's silent driver: clips
// still load and play (and count), only nothing is heard.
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

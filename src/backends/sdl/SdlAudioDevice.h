#pragma once

// Backend-internal: sound through SDL's own audio device and WAV reader.

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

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
//
// SDL's device thread wakes for every buffer whether anything plays or not, so the device is
// closed once it has been quiet for `closeAfter` and opened again, in the same format, by the
// next one-shot. Both happen on a thread of the device's own: a one-shot never waits for a
// device to close, and plays from its first sample once the device is back.
class SdlAudioDevice final : public audio::AudioDevice {
public:
    static constexpr std::chrono::milliseconds kCloseAfter{2000};

    // `silent` goes straight to the silent driver. Null only when not even that one starts.
    static std::unique_ptr<SdlAudioDevice> Open(bool silent, std::string& error,
                                                std::chrono::milliseconds closeAfter = kCloseAfter);
    ~SdlAudioDevice() override;

    std::shared_ptr<audio::AudioClip> LoadClip(const std::string& path,
                                               std::string& error) override;
    void PlayOneShot(const audio::AudioClip& clip, float volume) override;
    int PlayingCount() const override;

    // "dummy" when silent.
    const std::string& DriverName() const;
    // Whether SDL's device (and its thread) is open now.
    bool IsDeviceOpen() const;
    // Samples of one-shots mixed so far, each counted once: a clip played whole adds its length.
    std::uint64_t MixedSampleCount() const;

private:
    explicit SdlAudioDevice(std::shared_ptr<Mixer> mixer);
    std::shared_ptr<Mixer> m_mixer;
    std::thread m_keeper;  // opens and closes the device
};

}  // namespace sdl

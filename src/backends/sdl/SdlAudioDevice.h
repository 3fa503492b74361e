#pragma once

// Backend-internal: sound through SDL's own audio device and WAV reader.

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace sdl {

struct Mixer;

// What one clip may take, far beyond any click: the file's bytes (a minute of 48 kHz stereo
// 32-bit samples), the length of its sound, and the working buffer of its conversion to the
// device's format, which grows with the rate and channel change (a 1 kHz clip becomes 720 times
// its bytes at 44.1 kHz stereo).
inline constexpr std::uintmax_t kMaxWavBytes = 24u << 20;
inline constexpr double kMaxClipSeconds = 10;
inline constexpr std::size_t kMaxConvertBytes = 64u << 20;

// How long the whole frames in `bytes` of samples in `spec`'s format play; 0 for a format
// without a frame size or rate.
double WavSeconds(const SDL_AudioSpec& spec, Uint32 bytes);
// Reads the samples of a WAV file's bytes, refusing a file with a part that runs past its end,
// one that isn't laid out as RIFF, and a sound over kMaxClipSeconds. `name` is the file errors
// name. The samples are freed with SDL_FreeWAV.
bool ReadWav(std::span<const Uint8> file, const std::string& name, SDL_AudioSpec& spec,
             Uint8*& samples, Uint32& bytes, std::string& error);
// ReadWav on a file, refusing one over kMaxWavBytes before reading it.
bool LoadWavFile(const std::string& path, SDL_AudioSpec& spec, Uint8*& samples, Uint32& bytes,
                 std::string& error);
// Converts what ReadWav gave to `out`'s format, which must be float samples, refusing a clip
// whose conversion needs a buffer over kMaxConvertBytes before making it.
bool ConvertClip(const SDL_AudioSpec& in, const Uint8* wav, Uint32 bytes, const SDL_AudioSpec& out,
                 const std::string& name, std::vector<float>& samples, std::string& error);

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

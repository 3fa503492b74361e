// The sound clip reader on arbitrary bytes: the WAV read from memory, then the conversion to a
// device's format. The first byte picks the device format; the rest is the file. A clip that
// reads is within the length limit; one that converts took no more than the buffer limit, and
// its length there is the length read; anything else is an error, never a crash or an
// allocation past the limits.

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "backends/sdl/SdlAudioDevice.h"

namespace {

struct DeviceFormat {
    int freq;
    Uint8 channels;
};
// What SDL's drivers commonly give, and a many-channel one at a high rate.
constexpr DeviceFormat kFormats[] = {{44100, 2}, {48000, 2}, {22050, 1}, {96000, 6}, {192000, 8}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const DeviceFormat& format = kFormats[input.Pick(static_cast<int>(std::size(kFormats)))];
    const std::string_view rest = input.Rest();
    const std::span<const Uint8> file(reinterpret_cast<const Uint8*>(rest.data()), rest.size());

    SDL_AudioSpec spec{};
    Uint8* wav = nullptr;
    Uint32 bytes = 0;
    std::string error;
    if (!sdl::ReadWav(file, "fuzz.wav", spec, wav, bytes, error)) {
        fuzz::Check(error.find("'fuzz.wav'") != std::string::npos, "a refused file is named");
        fuzz::Check(wav == nullptr, "a refused file keeps no samples");
        return 0;
    }
    const double seconds = sdl::WavSeconds(spec, bytes);
    fuzz::Check(seconds <= sdl::kMaxClipSeconds, "a clip over the length limit is refused");

    SDL_AudioSpec out{};
    out.freq = format.freq;
    out.format = AUDIO_F32SYS;
    out.channels = format.channels;
    std::vector<float> samples;
    if (sdl::ConvertClip(spec, wav, bytes, out, "fuzz.wav", samples, error)) {
        fuzz::Check(samples.size() * sizeof(float) <= sdl::kMaxConvertBytes,
                    "a converted clip is within the buffer limit");
        // The resampler may round at either end, by a few frames.
        const double frames = static_cast<double>(samples.size()) / out.channels;
        fuzz::Check(std::abs(frames - seconds * out.freq) <= 16 + 1e-3 * seconds * out.freq,
                    "the converted clip lasts as long as the read one");
    } else {
        fuzz::Check(error.find("'fuzz.wav'") != std::string::npos, "a refused clip is named");
        fuzz::Check(samples.empty(), "a refused clip keeps no samples");
    }
    SDL_FreeWAV(wav);
    return 0;
}

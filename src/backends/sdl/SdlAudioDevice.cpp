#include "backends/sdl/SdlAudioDevice.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace sdl {

namespace {

constexpr int kMaxVoices = 64;
// A minute of 48 kHz stereo 32-bit samples: far beyond any click, well short of a memory scare.
constexpr std::uintmax_t kMaxWavBytes = 24u << 20;

struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    std::size_t position = 0;
    float volume = 1;
};

}  // namespace

// The device and what it plays. Kept alive by every clip, so no samples outlive the device's
// format and no voice plays after the device has closed.
struct Mixer {
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec{};
    std::string driver;
    // Touched by the audio thread inside the callback; by anyone else only with the device
    // locked.
    std::vector<Voice> voices;

    ~Mixer() {
        if (device) {
            SDL_CloseAudioDevice(device);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    static void Fill(void* user, Uint8* stream, int length) {
        auto& mixer = *static_cast<Mixer*>(user);
        auto* out = reinterpret_cast<float*>(stream);
        const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
        std::fill(out, out + count, 0.0f);
        for (Voice& voice : mixer.voices) {
            const std::vector<float>& in = *voice.samples;
            const std::size_t n = std::min(count, in.size() - voice.position);
            for (std::size_t i = 0; i < n; ++i)
                out[i] += in[voice.position + i] * voice.volume;
            voice.position += n;
        }
        for (std::size_t i = 0; i < count; ++i)
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }

    // Drops voices that have played to their end. The device must be locked.
    void Prune() {
        std::erase_if(voices, [](const Voice& v) { return v.position >= v.samples->size(); });
    }
};

namespace {

class SdlClip final : public audio::AudioClip {
public:
    SdlClip(std::shared_ptr<Mixer> mixer, std::shared_ptr<const std::vector<float>> samples,
            std::string name, float length)
        : audio::AudioClip(std::move(name), length),
          m_mixer(std::move(mixer)),
          m_samples(std::move(samples)) {}
    const std::shared_ptr<const std::vector<float>>& Samples() const { return m_samples; }

private:
    std::shared_ptr<Mixer> m_mixer;
    std::shared_ptr<const std::vector<float>> m_samples;
};

bool OpenMixer(Mixer& mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // 12 ms at 44.1 kHz: a click is heard at once, and closing waits no longer than that.
    want.samples = 512;
    want.callback = &Mixer::Fill;
    want.userdata = &mixer;
    // Any rate and channel count SDL converts for us; the format stays ours, as Fill writes it.
    mixer.device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &mixer.spec,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (mixer.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    mixer.driver = driver ? driver : "";
    SDL_PauseAudioDevice(mixer.device, 0);
    return true;
}

// Whether the machine could have somewhere to send sound: a sound card or a sound server's socket.
// Without either, trying the real drivers only fills the console with their complaints.
bool MightHaveSoundOutput() {
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec))
        return true;
    if (std::getenv("PULSE_SERVER"))
        return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        std::filesystem::path dir(runtime);
        if (std::filesystem::exists(dir / "pulse" / "native", ec) ||
            std::filesystem::exists(dir / "pipewire-0", ec)) {
            return true;
        }
    }
    return false;
}

class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : m_device(device) {
        SDL_LockAudioDevice(m_device);
    }
    ~DeviceLock() { SDL_UnlockAudioDevice(m_device); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID m_device;
};

}  // namespace

bool LoadWavFile(const std::string& path, SDL_AudioSpec& spec, Uint8*& samples, Uint32& bytes,
                 std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Sound file '" + path + "' doesn't exist";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxWavBytes) {
        error = "Sound file '" + path + "' is over " + std::to_string(kMaxWavBytes >> 20) + " MiB";
        return false;
    }
    if (!SDL_LoadWAV(path.c_str(), &spec, &samples, &bytes)) {
        error = "Sound file '" + path + "' can't be loaded: " + SDL_GetError();
        return false;
    }
    return true;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(bool silent, std::string& error) {
    auto mixer = std::make_shared<Mixer>();
    if (!silent && MightHaveSoundOutput())
        OpenMixer(*mixer);
    if (!mixer->device) {
        // No sound card (or none wanted): the silent driver needs nothing and never fails for want
        // of hardware.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        OpenMixer(*mixer);
    }
    if (!mixer->device) {
        error = std::string("Sound can't start: ") + SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(std::move(mixer)));
}

SdlAudioDevice::~SdlAudioDevice() {
    DeviceLock lock(m_mixer->device);
    m_mixer->voices.clear();
}

const std::string& SdlAudioDevice::DriverName() const {
    return m_mixer->driver;
}

std::shared_ptr<audio::AudioClip> SdlAudioDevice::LoadClip(const std::string& path,
                                                           std::string& error) {
    SDL_AudioSpec spec{};
    Uint8* wav = nullptr;
    Uint32 bytes = 0;
    if (!LoadWavFile(path, spec, wav, bytes, error))
        return nullptr;
    // Converted once to the device's own format, so mixing is a plain sum.
    const SDL_AudioSpec& out = m_mixer->spec;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, out.format, out.channels,
                          out.freq) < 0) {
        SDL_FreeWAV(wav);
        error = "Sound file '" + path + "' can't be played: " + SDL_GetError();
        return nullptr;
    }
    std::vector<Uint8> buffer(static_cast<std::size_t>(bytes) * std::max(1, cvt.len_mult));
    std::copy(wav, wav + bytes, buffer.begin());
    SDL_FreeWAV(wav);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        error = "Sound file '" + path + "' can't be played: " + SDL_GetError();
        return nullptr;
    }
    const std::size_t converted = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : bytes;
    auto samples = std::make_shared<std::vector<float>>(converted / sizeof(float));
    std::copy_n(buffer.data(), samples->size() * sizeof(float),
                reinterpret_cast<Uint8*>(samples->data()));
    const float length =
        out.channels > 0 && out.freq > 0
            ? static_cast<float>(static_cast<double>(samples->size()) / out.channels / out.freq)
            : 0.0f;
    return std::make_shared<SdlClip>(m_mixer, std::move(samples),
                                     std::filesystem::path(path).stem().string(), length);
}

void SdlAudioDevice::PlayOneShot(const audio::AudioClip& clip, float volume) {
    const auto* sdlClip = dynamic_cast<const SdlClip*>(&clip);
    if (!sdlClip || sdlClip->Samples()->empty())
        return;
    DeviceLock lock(m_mixer->device);
    auto& voices = m_mixer->voices;
    m_mixer->Prune();
    if (static_cast<int>(voices.size()) >= kMaxVoices) {
        // Every voice busy at the cap: the oldest playback gives way.
        voices.erase(voices.begin());
    }
    voices.push_back({sdlClip->Samples(), 0, std::clamp(volume, 0.0f, 1.0f)});
}

int SdlAudioDevice::PlayingCount() const {
    DeviceLock lock(m_mixer->device);
    m_mixer->Prune();
    return static_cast<int>(m_mixer->voices.size());
}

}  // namespace sdl

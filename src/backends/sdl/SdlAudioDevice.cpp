#include "backends/sdl/SdlAudioDevice.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace sdl {

namespace {

constexpr int kMaxVoices = 64;

using Clock = std::chrono::steady_clock;

struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    std::size_t position = 0;
    float volume = 1;
};

enum class DeviceState { Closed, Open, Closing };

}  // namespace

// The device and what it plays. Kept alive by every clip, so no samples outlive the device's
// format.
struct Mixer {
    SDL_AudioSpec spec{};  // as the first open gave it; every later open asks for exactly this
    std::string driver;
    bool audioInitialized = false;
    std::chrono::milliseconds closeAfter{0};

    // Everything below is shared by the main thread, SDL's device thread (in Fill) and the
    // keeper thread. No SDL device call is made while holding it: closing waits for Fill.
    mutable std::mutex mutex;
    std::condition_variable wake;  // the keeper waits on it
    std::vector<Voice> voices;
    SDL_AudioDeviceID device = 0;
    DeviceState state = DeviceState::Closed;
    Clock::time_point lastSound;  // when Fill last had something to play, or a one-shot came
    std::uint64_t mixedSamples = 0;
    bool stop = false;

    ~Mixer() {
        if (audioInitialized)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    static void Fill(void* user, Uint8* stream, int length) {
        auto& mixer = *static_cast<Mixer*>(user);
        auto* out = reinterpret_cast<float*>(stream);
        const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
        std::fill(out, out + count, 0.0f);
        std::lock_guard lock(mixer.mutex);
        // A device on its way out leaves the voices for the next one, which plays them whole.
        if (mixer.state != DeviceState::Open)
            return;
        if (mixer.voices.empty())
            return;
        mixer.lastSound = Clock::now();
        for (Voice& voice : mixer.voices) {
            const std::vector<float>& in = *voice.samples;
            const std::size_t n = std::min(count, in.size() - voice.position);
            for (std::size_t i = 0; i < n; ++i)
                out[i] += in[voice.position + i] * voice.volume;
            voice.position += n;
            mixer.mixedSamples += n;
        }
        for (std::size_t i = 0; i < count; ++i)
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
        mixer.Prune();
    }

    // Drops voices that have played to their end. The mutex must be held.
    void Prune() {
        std::erase_if(voices, [](const Voice& v) { return v.position >= v.samples->size(); });
    }

    // Runs on the keeper thread for the device's whole life: opens the device when a one-shot
    // waits, closes it once it has been quiet long enough, and closes it for good at the end.
    void Keep() {
        std::unique_lock lock(mutex);
        while (true) {
            if (state == DeviceState::Closed) {
                wake.wait(lock, [this] { return stop || !voices.empty(); });
                if (stop)
                    return;
                lock.unlock();
                const SDL_AudioDeviceID opened = Reopen();
                lock.lock();
                if (opened) {
                    device = opened;
                    state = DeviceState::Open;
                    lock.unlock();
                    SDL_PauseAudioDevice(opened, 0);
                    lock.lock();
                } else {
                    // The sound card went away: what waited can't be heard; the next one-shot
                    // tries again.
                    voices.clear();
                }
                continue;
            }
            const Clock::time_point quietUntil = lastSound + closeAfter;
            if (!stop && (!voices.empty() || Clock::now() < quietUntil)) {
                wake.wait_until(lock, voices.empty() ? quietUntil : Clock::now() + closeAfter);
                continue;
            }
            const SDL_AudioDeviceID closing = device;
            state = DeviceState::Closing;
            lock.unlock();
            SDL_CloseAudioDevice(closing);
            lock.lock();
            device = 0;
            state = DeviceState::Closed;
            if (stop)
                return;
        }
    }

    SDL_AudioDeviceID Reopen() {
        SDL_AudioSpec want = spec;
        want.callback = &Mixer::Fill;
        want.userdata = this;
        // No changes allowed: SDL converts to whatever the card takes now, and the clips, made
        // for the first open's format, stay right.
        return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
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

// The first open, on the caller's thread: it settles the format and the driver.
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
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &mixer.spec,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mixer.audioInitialized = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    mixer.driver = driver ? driver : "";
    mixer.device = device;
    mixer.state = DeviceState::Open;
    mixer.lastSound = Clock::now();
    SDL_PauseAudioDevice(device, 0);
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

}  // namespace

double WavSeconds(const SDL_AudioSpec& spec, Uint32 bytes) {
    const Uint32 frameBytes = spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8u);
    // A part frame at the end plays nothing.
    return frameBytes > 0 && spec.freq > 0 ? static_cast<double>(bytes / frameBytes) / spec.freq
                                           : 0.0;
}

namespace {

// SDL believes a chunk's declared length and allocates it before reading, so a few bytes claiming
// gigabytes would take them: every chunk must end within the file. SDL also reads files of other
// layouts than RIFF's; those are refused before it sees them.
const char* WhyNotAWholeWavFile(std::span<const Uint8> file) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        return "it isn't a WAV file";
    }
    std::size_t at = 12;
    while (file.size() - at >= 8) {
        const Uint8* head = file.data() + at + 4;
        const std::size_t length =
            head[0] | head[1] << 8 | head[2] << 16 | static_cast<std::size_t>(head[3]) << 24;
        at += 8;
        if (length > file.size() - at)
            return "a part of it runs past the end of the file";
        // Chunks are padded to even lengths; the last pad may be missing.
        at = std::min(file.size(), at + length + (length & 1));
    }
    return nullptr;
}

}  // namespace

bool ReadWav(std::span<const Uint8> file, const std::string& name, SDL_AudioSpec& spec,
             Uint8*& samples, Uint32& bytes, std::string& error) {
    if (const char* why = WhyNotAWholeWavFile(file)) {
        error = "Sound file '" + name + "' can't be loaded: " + why;
        return false;
    }
    SDL_RWops* source = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (!source || !SDL_LoadWAV_RW(source, 1, &spec, &samples, &bytes)) {
        error = "Sound file '" + name + "' can't be loaded: " + SDL_GetError();
        return false;
    }
    if (WavSeconds(spec, bytes) > kMaxClipSeconds) {
        SDL_FreeWAV(samples);
        samples = nullptr;
        bytes = 0;
        error = "Sound file '" + name + "' is over " +
                std::to_string(static_cast<int>(kMaxClipSeconds)) + " seconds long";
        return false;
    }
    return true;
}

bool LoadWavFile(const std::string& path, SDL_AudioSpec& spec, Uint8*& samples, Uint32& bytes,
                 std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Sound file '" + path + "' doesn't exist";
        return false;
    }
    const auto tooLarge = [&] {
        error = "Sound file '" + path + "' is over " + std::to_string(kMaxWavBytes >> 20) + " MiB";
        return false;
    };
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxWavBytes)
        return tooLarge();
    std::ifstream in(path, std::ios::binary);
    // One byte past the size measured tells a file that grew since.
    std::vector<Uint8> file(static_cast<std::size_t>(size) + 1);
    in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (in.bad()) {
        error = "Sound file '" + path + "' can't be read";
        return false;
    }
    file.resize(static_cast<std::size_t>(in.gcount()));
    if (file.size() > size)
        return tooLarge();
    return ReadWav(file, path, spec, samples, bytes, error);
}

bool ConvertClip(const SDL_AudioSpec& in, const Uint8* wav, Uint32 bytes, const SDL_AudioSpec& out,
                 const std::string& name, std::vector<float>& samples, std::string& error) {
    samples.clear();
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, in.format, in.channels, in.freq, out.format, out.channels,
                          out.freq) < 0) {
        error = "Sound file '" + name + "' can't be played: " + SDL_GetError();
        return false;
    }
    // SDL converts in place, in a buffer sized for its worst case.
    const std::size_t working = static_cast<std::size_t>(bytes) * std::max(1, cvt.len_mult);
    if (working > kMaxConvertBytes) {
        error = "Sound file '" + name + "' can't be played: converting it takes over " +
                std::to_string(kMaxConvertBytes >> 20) + " MiB";
        return false;
    }
    std::vector<Uint8> buffer(working);
    std::copy(wav, wav + bytes, buffer.begin());
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        error = "Sound file '" + name + "' can't be played: " + SDL_GetError();
        return false;
    }
    const std::size_t converted = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : bytes;
    samples.resize(converted / sizeof(float));
    std::copy_n(buffer.data(), samples.size() * sizeof(float),
                reinterpret_cast<Uint8*>(samples.data()));
    return true;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(bool silent, std::string& error,
                                                     std::chrono::milliseconds closeAfter) {
    auto mixer = std::make_shared<Mixer>();
    mixer->closeAfter = closeAfter;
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

SdlAudioDevice::SdlAudioDevice(std::shared_ptr<Mixer> mixer)
    : m_mixer(std::move(mixer)), m_keeper([mixer = m_mixer.get()] { mixer->Keep(); }) {}

SdlAudioDevice::~SdlAudioDevice() {
    {
        std::lock_guard lock(m_mixer->mutex);
        m_mixer->stop = true;
        m_mixer->voices.clear();
    }
    m_mixer->wake.notify_one();
    m_keeper.join();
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
    auto samples = std::make_shared<std::vector<float>>();
    const bool converted = ConvertClip(spec, wav, bytes, out, path, *samples, error);
    SDL_FreeWAV(wav);
    if (!converted)
        return nullptr;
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
    bool wakeKeeper = false;
    {
        std::lock_guard lock(m_mixer->mutex);
        auto& voices = m_mixer->voices;
        m_mixer->Prune();
        if (static_cast<int>(voices.size()) >= kMaxVoices) {
            // Every voice busy at the cap: the oldest playback gives way.
            voices.erase(voices.begin());
        }
        voices.push_back({sdlClip->Samples(), 0, std::clamp(volume, 0.0f, 1.0f)});
        m_mixer->lastSound = Clock::now();
        wakeKeeper = m_mixer->state != DeviceState::Open;
    }
    if (wakeKeeper)
        m_mixer->wake.notify_one();
}

int SdlAudioDevice::PlayingCount() const {
    std::lock_guard lock(m_mixer->mutex);
    m_mixer->Prune();
    return static_cast<int>(m_mixer->voices.size());
}

bool SdlAudioDevice::IsDeviceOpen() const {
    std::lock_guard lock(m_mixer->mutex);
    return m_mixer->state != DeviceState::Closed;
}

std::uint64_t SdlAudioDevice::MixedSampleCount() const {
    std::lock_guard lock(m_mixer->mutex);
    return m_mixer->mixedSamples;
}

}  // namespace sdl

#include "backends/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace sdl {

// Kept alive by every clip, so no chunk is freed after the mixer has closed.
struct Mixer {
    bool open = false;
    std::string driver;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    ~Mixer() {
        if (!open)
            return;
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
};

namespace {

constexpr int kMaxChannels = 64;

class SdlClip final : public audio::AudioClip {
public:
    SdlClip(std::shared_ptr<Mixer> mixer, Mix_Chunk* chunk, std::string name, float length)
        : audio::AudioClip(std::move(name), length), m_mixer(std::move(mixer)), m_chunk(chunk) {}
    ~SdlClip() override { Mix_FreeChunk(m_chunk); }
    Mix_Chunk* Chunk() const { return m_chunk; }

private:
    std::shared_ptr<Mixer> m_mixer;
    Mix_Chunk* m_chunk;
};

bool OpenMixer(Mixer& mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mixer.open = true;
    Mix_QuerySpec(&mixer.frequency, &mixer.format, &mixer.channels);
    const char* driver = SDL_GetCurrentAudioDriver();
    mixer.driver = driver ? driver : "";
    Mix_AllocateChannels(16);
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

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(bool silent, std::string& error) {
    auto mixer = std::make_shared<Mixer>();
    if (!silent && MightHaveSoundOutput())
        OpenMixer(*mixer);
    if (!mixer->open) {
        // No sound card (or none wanted): the silent driver needs nothing and never fails for want
        // of hardware.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        OpenMixer(*mixer);
    }
    if (!mixer->open) {
        error = std::string("Sound can't start: ") + Mix_GetError();
        return nullptr;
    }
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(std::move(mixer)));
}

SdlAudioDevice::~SdlAudioDevice() {
    Mix_HaltChannel(-1);
}

const std::string& SdlAudioDevice::DriverName() const {
    return m_mixer->driver;
}

std::shared_ptr<audio::AudioClip> SdlAudioDevice::LoadClip(const std::string& path,
                                                           std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Sound file '" + path + "' doesn't exist";
        return nullptr;
    }
    // The file is opened and closed here: SDL_mixer 2.6 doesn't close it when it can't decode it.
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    Mix_Chunk* chunk = file ? Mix_LoadWAV_RW(file, 0) : nullptr;
    if (file)
        SDL_RWclose(file);
    if (!chunk) {
        error = "Sound file '" + path + "' can't be loaded: " + Mix_GetError();
        return nullptr;
    }
    int bytesPerSample = (m_mixer->format & 0xFF) / 8;
    double frameBytes = static_cast<double>(bytesPerSample) * m_mixer->channels;
    float length = frameBytes > 0 && m_mixer->frequency > 0
                       ? static_cast<float>(chunk->alen / frameBytes / m_mixer->frequency)
                       : 0.0f;
    return std::make_shared<SdlClip>(m_mixer, chunk, std::filesystem::path(path).stem().string(),
                                     length);
}

void SdlAudioDevice::PlayOneShot(const audio::AudioClip& clip, float volume) {
    const auto* sdlClip = dynamic_cast<const SdlClip*>(&clip);
    if (!sdlClip)
        return;
    int channel = Mix_PlayChannel(-1, sdlClip->Chunk(), 0);
    if (channel < 0) {
        int count = Mix_AllocateChannels(-1);
        if (count < kMaxChannels) {
            Mix_AllocateChannels(std::min(count * 2, kMaxChannels));
            channel = Mix_PlayChannel(-1, sdlClip->Chunk(), 0);
        }
    }
    if (channel < 0) {
        // Every channel busy at the cap: the oldest playback gives way.
        channel = Mix_GroupOldest(-1);
        if (channel >= 0)
            channel = Mix_PlayChannel(channel, sdlClip->Chunk(), 0);
    }
    if (channel >= 0)
        Mix_Volume(channel, static_cast<int>(volume * MIX_MAX_VOLUME));
}

int SdlAudioDevice::PlayingCount() const {
    return Mix_Playing(-1);
}

}  // namespace sdl

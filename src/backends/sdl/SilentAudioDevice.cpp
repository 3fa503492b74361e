/*
 * Keeps sound as bookkeeping alone: a clip file is decoded just to learn its length, and a
 * one-shot is nothing but an end time in m_ends. Starting and counting both drop the ended entries
 * first, so the list needs no update step.
 */
#include "backends/sdl/SilentAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>

#include "backends/sdl/SdlAudioDevice.h"
#include "platform/engine/Engine.h"

namespace sdl {

std::shared_ptr<audio::AudioClip> SilentAudioDevice::LoadClip(const std::string& path,
                                                              std::string& error) {
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 bytes = 0;
    if (!LoadWavFile(path, spec, samples, bytes, error))
        return nullptr;
    const auto length = static_cast<float>(WavSeconds(spec, bytes));
    // The clip is built from a name and a length, so the samples can go before it exists.
    SDL_FreeWAV(samples);
    return std::make_shared<audio::AudioClip>(std::filesystem::path(path).stem().string(), length);
}

void SilentAudioDevice::PlayOneShot(const audio::AudioClip& clip, float) {
    const double now = engine::Engine::HasCurrent() ? engine::Time::Now() : 0.0;
    // A 2 s clip started at 10 is stored as 12 and counts until Now() reaches 12.
    std::erase_if(m_ends, [now](double end) { return end <= now; });
    m_ends.push_back(now + clip.Length());
}

int SilentAudioDevice::PlayingCount() const {
    const double now = engine::Engine::HasCurrent() ? engine::Time::Now() : 0.0;
    std::erase_if(m_ends, [now](double end) { return end <= now; });
    return static_cast<int>(m_ends.size());
}

}  // namespace sdl

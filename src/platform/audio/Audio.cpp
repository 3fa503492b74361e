/*
 * Caches clips by the path as given, loading each through the current device on first request; the
 * resolved path goes only to the device. The state has no lock of its own.
 */
#include "platform/audio/Audio.h"

#include <map>

#include "platform/ui/Resources.h"

namespace audio {

namespace {
struct State {
    AudioDevice* device = nullptr;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

void Audio::SetDevice(AudioDevice* device) {
    if (device == S().device)
        return;
    // Cached clips came from the old device, so they go before the switch; setting the same device
    // again keeps them.
    S().clips.clear();
    S().device = device;
}

AudioDevice* Audio::Device() {
    return S().device;
}

std::shared_ptr<AudioClip> Audio::Clip(const std::string& path) {
    if (path.empty() || !S().device)
        return nullptr;
    if (auto it = S().clips.find(path); it != S().clips.end())
        return it->second;
    std::string error;
    std::shared_ptr<AudioClip> clip = S().device->LoadClip(ui::Resources::ResolvePath(path), error);
    if (!clip)
        ui::Resources::ReportError(error.empty() ? "Can't load sound '" + path + "'" : error);
    // A failed load is stored as null, so later requests neither retry nor report it until the
    // cache is cleared.
    S().clips.emplace(path, clip);
    return clip;
}

void Audio::ClearClips() {
    S().clips.clear();
}

}  // namespace audio

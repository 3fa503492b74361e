/*
 * Stands in for real playback by logging each one with its start and end time, from which the
 * playing count is worked out on demand.
 */
#include "platform/audio/RecordingAudioDevice.h"

#include <filesystem>

namespace audio {

std::shared_ptr<AudioClip> RecordingAudioDevice::LoadClip(const std::string& path,
                                                          std::string& error) {
    std::error_code ec;
    // With the error code overload, a failed file query gives false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Sound file '" + path + "' doesn't exist";
        return nullptr;
    }
    return std::make_shared<AudioClip>(std::filesystem::path(path).stem().string(), m_clipLength);
}

void RecordingAudioDevice::PlayOneShot(const AudioClip& clip, float volume) {
    double now = m_now();
    m_plays.push_back({clip.Name(), volume, now, now + clip.Length()});
}

int RecordingAudioDevice::PlayingCount() const {
    double now = m_now();
    int count = 0;
    for (const Play& play : m_plays) {
        // The end is exclusive: a 0.25 s clip started at 10 counts at 10.2 but not at 10.25.
        if (play.start <= now && now < play.end)
            ++count;
    }
    return count;
}

}  // namespace audio

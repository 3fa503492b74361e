#pragma once

#include <memory>
#include <string>

namespace audio {

// A loaded sound, ready to play any number of times at once.
class AudioClip {
public:
    AudioClip(std::string name, float lengthSeconds)
        : m_name(std::move(name)), m_length(lengthSeconds) {}
    virtual ~AudioClip() = default;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return m_name; }
    float Length() const { return m_length; }

private:
    std::string m_name;
    float m_length;
};

// Where sound goes: the sound card, a silent stand-in, or a test sink.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Null with `error` naming the file when it is missing or not a sound.
    virtual std::shared_ptr<AudioClip> LoadClip(const std::string& path, std::string& error) = 0;
    // Starts one more playback of the clip, mixed with whatever is playing.
    virtual void PlayOneShot(const AudioClip& clip, float volume) = 0;
    // Playbacks that haven't ended yet.
    virtual int PlayingCount() const = 0;
};

}  // namespace audio

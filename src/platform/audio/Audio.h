#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace audio {

// The current audio device and the clips loaded through it, by asset path. A clip that can't be
// loaded is reported once as an asset error; playing nothing is then all that happens.
class Audio {
public:
    static void SetDevice(AudioDevice* device);
    static AudioDevice* Device();
    static std::shared_ptr<AudioClip> Clip(const std::string& path);
    static void ClearClips();
};

}  // namespace audio

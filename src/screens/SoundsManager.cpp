#include "screens/SoundsManager.h"

#include "platform/audio/Audio.h"
#include "platform/engine/ComponentRegistry.h"

ENGINE_REGISTER_COMPONENT(SoundsManager);

void SoundsManager::OnCreate() {
    mainSource = GetComponent<audio::AudioSource>();
    // Loaded up front so a missing file is reported at start-up, not at the first tap.
    if (!clickClip.empty())
        m_clickClip = audio::Audio::Clip(clickClip);
}

void SoundsManager::PlayClick() {
    if (!mainSource)
        return;
    if (!m_clickClip && !clickClip.empty())
        m_clickClip = audio::Audio::Clip(clickClip);
    if (m_clickClip)
        mainSource->PlayOneShot(m_clickClip);
}

#include "screens/SoundsManager.h"

#include "platform/engine/ComponentRegistry.h"

ENGINE_REGISTER_COMPONENT(SoundsManager);

// Sound output lands with the audio work.
void SoundsManager::PlayClick() {}

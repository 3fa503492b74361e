#include "ads/AdsManager.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

ENGINE_REGISTER_COMPONENT(AdsManager);

AdsManager* AdsManager::Instance() { return instance.Get(); }

void AdsManager::OnCreate() {
    if (!instance) {
        instance = this;
    } else {
        GetScene().Destroy(GetGameObject());
    }
}

// Until the ad networks are wired in, no ad is tried and the caller goes on at once.
void AdsManager::LoadAdmobInterstitial(std::function<void()> callback) {
    if (callback) callback();
}

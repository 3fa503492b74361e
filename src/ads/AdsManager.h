#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

// Drives the primary ad network and falls back to the secondary one.
class AdsManager : public engine::Component {
    ENGINE_COMPONENT(AdsManager)

public:
    static AdsManager* Instance();

    // Shows an interstitial if one becomes ready in time, then runs `callback`.
    void LoadAdmobInterstitial(std::function<void()> callback);

protected:
    void OnCreate() override;

private:
    static inline engine::Handle<AdsManager> instance;
};

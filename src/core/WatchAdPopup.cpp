/*
 * Offers an ad before an install, and installs whether the ad succeeds or fails, since both
 * callbacks end in ShowRewardedAdsCallback. IsAuto picks the plugin call there; the manual one
 * first shows the saving popup and waits. The names come from ConnectionHandlers, where the
 * install tap left them.
 */
#include "core/WatchAdPopup.h"

#include <string>

#include "ads/AdsManager.h"
#include "core/ConnectionHandlers.h"
#include "core/Core.h"
#include "core/DoWithDelay.h"
#include "install/MinecraftPlugin.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "screens/SoundsManager.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(WatchAdPopup);

namespace {
constexpr float kApplyDelay = 0.5f;

void PlayClick() {
    if (Core* core = Core::Instance(); core && core->SoundsManager())
        core->SoundsManager()->PlayClick();
}
}  // namespace

void WatchAdPopup::OnYesButtonClick() {
    PlayClick();
    // The ad may end after this popup is gone; the callbacks then log and do nothing more.
    engine::Handle<WatchAdPopup> self(this);
    auto onSuccess = [self] {
        engine::Log::Info("ON SUCCESS REV");
        if (self)
            self->ShowRewardedAdsCallback();
    };
    auto onFail = [self] {
        engine::Log::Info("ON FAIL REV");
        if (self)
            self->ShowRewardedAdsCallback();
    };
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->ShowRewardedAdsCombined(onSuccess, onFail);
    } else {
        onFail();  // no ads manager: nothing can be shown, so the offer has failed
    }
    // Closes the popup the same way as declining. Without an ads manager, onFail has already
    // started the install by now.
    OnNoButtonClick();
}

void WatchAdPopup::OnNoButtonClick() {
    PlayClick();
    if (Core* core = Core::Instance(); core && core->WindowsManager())
        core->WindowsManager()->HideWatchAdPopup();
}

void WatchAdPopup::ShowRewardedAdsCallback() {
    Core* core = Core::Instance();
    if (!core || !core->ConnectionHandlers())
        return;
    // Copied now, so the delayed call below uses this name even if OpenModPath changes during the
    // wait.
    std::string name = core->ConnectionHandlers()->OpenModPath;
    if (IsAuto) {
        MinecraftPlugin::Instance()->AddModFromApp(name);
        return;
    }
    engine::Log::Info("SRAC");
    if (core->WindowsManager())
        core->WindowsManager()->ShowSavingPopup();
    // Waits half a second after asking for the saving popup. The task runs on this component, but
    // the lambda captures only the name and looks Core up again, as it may have gone meanwhile.
    DoWithDelay(*this, kApplyDelay, [name] {
        Core* now = Core::Instance();
        if (!now || !now->ConnectionHandlers())
            return;
        // Unlike the add-on's name, the file name is read after the wait.
        std::string saveFileName = now->ConnectionHandlers()->OpenModFileName;
        engine::Log::Info("AMFA -> " + name + " " + saveFileName);
        MinecraftPlugin::Instance()->AddModFromAppManually(name, saveFileName);
    });
}

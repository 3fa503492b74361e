/*
 * Connects the start menu's buttons to their actions. The two install buttons share one sequence:
 * block further installs, show the checking popup, leave the mod's names in ConnectionHandlers,
 * then start a probe whose result goes to the matching handler there. The other buttons only open
 * a window.
 */
#include "core/StartMenu.h"

#include "core/ConnectionHandlers.h"
#include "core/Core.h"
#include "core/InternetHelper.h"
#include "install/MinecraftPlugin.h"
#include "platform/engine/ComponentRegistry.h"
#include "screens/SoundsManager.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(StartMenu);

namespace {
void PlayClick() {
    Core::Instance()->SoundsManager()->PlayClick();
}
}  // namespace

void StartMenu::OnCreate() {
    // Listeners hold a weak handle: a button may outlive the menu.
    engine::Handle<StartMenu> self(this);
    // A button left unset is skipped, here and in OnDestroy, so a menu may come without some of
    // them.
    auto bind = [&self](engine::Handle<ui::Button>& button, void (StartMenu::*handler)()) {
        if (!button)
            return;
        button->AddListener([self, handler] {
            if (StartMenu* menu = self.Get())
                (menu->*handler)();
        });
    };
    bind(installBtn, &StartMenu::InstallApp);
    bind(installBtnManual, &StartMenu::InstallAppManually);
    bind(descriptionBtn, &StartMenu::ShowDescriptionScreen);
    bind(screenshotsBtn, &StartMenu::ShowScreenshotsScreen);
    bind(manualBtn, &StartMenu::ShowManual);
    bind(languageBtn, &StartMenu::ShowLanguageScreen);
    bind(privacyBtn, &StartMenu::ShowPrivacyScreen);
}

void StartMenu::OnDestroy() {
    // This removes every listener on these buttons, including ones added elsewhere.
    for (auto* button : {&installBtn, &installBtnManual, &descriptionBtn, &screenshotsBtn,
                         &manualBtn, &languageBtn, &privacyBtn}) {
        if (*button)
            (*button)->RemoveAllListeners();
    }
}

void StartMenu::InstallApp() {
    PlayClick();
    Core* core = Core::Instance();
    // Set from an accepted tap until ConnectionHandlers has dealt with the probe's result, so a
    // second tap in between only clicks.
    if (core->InstallBlocked)
        return;
    // Checked before InstallBlocked is set, so this return leaves the next tap free to try again.
    if (!MinecraftPlugin::Instance()->CheckMcpeInstalled()) {
        core->WindowsManager()->ShowInstallMinecraftPopup();
        return;
    }
    core->InstallBlocked = true;
    core->WindowsManager()->ShowConnectionCheckPopup();
    ConnectionHandlers* handlers = core->ConnectionHandlers();
    handlers->OpenModPath = core->GetModName();
    // The probe answers later, so its callback holds a weak handle and does nothing if the
    // component is gone by then.
    engine::Handle<ConnectionHandlers> h(handlers);
    InternetHelper::Instance()->CheckInternetConnection([h](bool result) {
        if (h)
            h->InternetConnectionHandlerRewarded(result);
    });
}

void StartMenu::InstallAppManually() {
    PlayClick();
    Core* core = Core::Instance();
    if (core->InstallBlocked)
        return;
    // Unlike InstallApp, this path doesn't check that Minecraft is installed.
    core->InstallBlocked = true;
    core->WindowsManager()->ShowConnectionCheckPopup();
    ConnectionHandlers* handlers = core->ConnectionHandlers();
    handlers->OpenModPath = core->GetModName();
    handlers->OpenModFileName = core->GetModSaveName();
    engine::Handle<ConnectionHandlers> h(handlers);
    InternetHelper::Instance()->CheckInternetConnection([h](bool result) {
        if (h)
            h->InternetConnectionHandlerRewardedManual(result);
    });
}

// This and the handlers below open their window at once, with no probe and whatever InstallBlocked
// says.
void StartMenu::ShowDescriptionScreen() {
    PlayClick();
    Core::Instance()->WindowsManager()->ShowDescriptionScreen();
}

void StartMenu::ShowScreenshotsScreen() {
    PlayClick();
    Core::Instance()->WindowsManager()->ShowScreenshotsScreen();
}

void StartMenu::ShowManual() {
    PlayClick();
    Core::Instance()->WindowsManager()->ShowHelpScreen();
}

void StartMenu::ShowLanguageScreen() {
    PlayClick();
    Core::Instance()->WindowsManager()->ShowLanguagePopup();
}

void StartMenu::ShowPrivacyScreen() {
    PlayClick();
    Core::Instance()->WindowsManager()->ShowPolicyScreen(nullptr);
}

/*
 * Declares the menu as a component whose button handles are filled by name through Reflect, then
 * bound to the private handlers in OnCreate and released in OnDestroy.
 */
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"

// The main menu's seven buttons.
class StartMenu : public engine::Component {
    ENGINE_COMPONENT(StartMenu)

public:
    void Reflect(engine::FieldVisitor& v) override {
        // The strings are the names the visitor sees, so renaming a member alone leaves them
        // unchanged.
        v.Field("installBtn", installBtn);
        v.Field("installBtnManual", installBtnManual);
        v.Field("descriptionBtn", descriptionBtn);
        v.Field("screenshotsBtn", screenshotsBtn);
        v.Field("manualBtn", manualBtn);
        v.Field("languageBtn", languageBtn);
        v.Field("privacyBtn", privacyBtn);
    }

protected:
    // Binds once, so the handles must be filled before this runs; a button assigned later gets no
    // listener.
    void OnCreate() override;
    void OnDestroy() override;

private:
    void InstallApp();
    void InstallAppManually();
    void ShowDescriptionScreen();
    void ShowScreenshotsScreen();
    void ShowManual();
    void ShowLanguageScreen();
    void ShowPrivacyScreen();

    // Any of these handles may stay empty; its button is then simply not bound.
    engine::Handle<ui::Button> installBtn;
    engine::Handle<ui::Button> installBtnManual;
    engine::Handle<ui::Button> descriptionBtn;
    engine::Handle<ui::Button> screenshotsBtn;
    engine::Handle<ui::Button> manualBtn;
    engine::Handle<ui::Button> languageBtn;
    engine::Handle<ui::Button> privacyBtn;
};

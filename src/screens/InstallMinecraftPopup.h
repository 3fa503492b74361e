#pragma once

#include "platform/engine/Object.h"
#include "platform/ui/Button.h"
#include "screens/BasePopup.h"

// Shown when the game is missing. A tap on the background closes it like the close button.
class InstallMinecraftPopup : public BasePopup {
    ENGINE_COMPONENT(InstallMinecraftPopup)

public:
    void OnCloseEvent() override;

    void Reflect(engine::FieldVisitor& v) override {
        BasePopup::Reflect(v);
        v.Field("background", background);
    }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    engine::Handle<ui::Button> background;
};

#pragma once

// The engine's player class on the stand-in side. Supports the static field "currentActivity":
// one activity for the life of the backend, the same object at every read.

#include <memory>

#include "backends/desktop/StandInClass.h"
#include "backends/desktop/StandInObject.h"

namespace desktop {

class ActivityObject final : public StandInObject {
public:
    static constexpr std::string_view kClassName = "com.addonshowcase.engine.PlayerActivity";
    std::string_view ClassName() const override { return kClassName; }
};

class PlayerStandIn final : public StandInClass {
public:
    PlayerStandIn();

    bridge::Result<std::shared_ptr<StandInObject>> GetStaticObject(DesktopBackend& backend,
                                                                   std::string_view field) override;

private:
    const std::shared_ptr<ActivityObject> m_activity = std::make_shared<ActivityObject>();
};

}  // namespace desktop

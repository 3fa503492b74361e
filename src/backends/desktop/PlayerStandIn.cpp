/*
 * Answers reads of the player class's current-activity field with the one activity object this
 * class owns, and passes other static fields to the base class.
 */
#include "backends/desktop/PlayerStandIn.h"

#include "platform/bridge/EnginePlayer.h"

namespace desktop {

PlayerStandIn::PlayerStandIn() : StandInClass(std::string(bridge::kPlayerClassName)) {}

bridge::Result<std::shared_ptr<StandInObject>> PlayerStandIn::GetStaticObject(
    DesktopBackend& backend, std::string_view field) {
    if (field == bridge::kCurrentActivityField) {
        return bridge::Result<std::shared_ptr<StandInObject>>::Ok(m_activity);
    }
    return StandInClass::GetStaticObject(backend, field);
}

}  // namespace desktop

#pragma once

#include <string>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Camera.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/TextMeshLabel.h"

// Opens one address for every link of the text-mesh label on its object. A link whose id is
// "email" opens the mail composer for targetUrl instead of the address itself.
class LinkChecker : public engine::Component, public ui::PointerClickHandler {
    ENGINE_COMPONENT(LinkChecker)

public:
    // Looks under the input's current pointer position, not the event's.
    void OnPointerClick(const ui::PointerEventData& event) override;

    void Reflect(engine::FieldVisitor& v) override { v.Field("targetUrl", targetUrl); }

protected:
    // The label and the main camera are taken once: a camera made later is not seen.
    void OnCreate() override;

private:
    std::string targetUrl;
    engine::Handle<ui::TextMeshLabel> pTextLabel;
    engine::Handle<ui::Camera> pCamera;
};

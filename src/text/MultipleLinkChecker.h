#pragma once

#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Camera.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/TextMeshLabel.h"
#include "text/LinkDescription.h"

// Opens, for a tapped link of the text-mesh label on its object, what the first entry of `links`
// with that link id describes. Ids are compared exactly; a link without an entry does nothing.
class MultipleLinkChecker : public engine::Component, public ui::PointerClickHandler {
    ENGINE_COMPONENT(MultipleLinkChecker)

public:
    using LinkDescription = ::LinkDescription;

    // Looks under the input's current pointer position, not the event's.
    void OnPointerClick(const ui::PointerEventData& event) override;

    void Reflect(engine::FieldVisitor& v) override { v.Field("links", links); }

protected:
    // The label and the main camera are taken once: a camera made later is not seen.
    void OnCreate() override;

private:
    std::vector<LinkDescription> links;
    engine::Handle<ui::TextMeshLabel> pTextLabel;
    engine::Handle<ui::Camera> pCamera;
};

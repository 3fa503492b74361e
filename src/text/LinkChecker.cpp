/*
 * Turns a click into a link index and then the link's id, which decides only whether targetUrl
 * opens as it is or through MailLinkAddress.
 */
#include "text/LinkChecker.h"

#include "platform/engine/Application.h"
#include "platform/ui/Input.h"
#include "text/LinkAddress.h"

ENGINE_REGISTER_COMPONENT(LinkChecker);

void LinkChecker::OnCreate() {
    pTextLabel = GetComponent<ui::TextMeshLabel>();
    pCamera = ui::Camera::Main();
}

void LinkChecker::OnPointerClick(const ui::PointerEventData& /*event*/) {
    ui::TextMeshLabel* label = pTextLabel.Get();
    if (!label)
        return;
    int index =
        ui::TextMeshLabel::FindIntersectingLink(*label, ui::Input::MousePosition(), pCamera.Get());
    // No link lies under the pointer, so nothing opens.
    if (index == -1)
        return;
    std::string linkId = label->GetLinkID(index);
    engine::Application::OpenUrl(linkId == "email" ? MailLinkAddress(targetUrl) : targetUrl);
}

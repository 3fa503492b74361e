/*
 * Follows a click from the pointer position to a link index, then to the link's id and its entry
 * in `links`, whose type decides how the target opens.
 */
#include "text/MultipleLinkChecker.h"

#include <algorithm>

#include "platform/engine/Application.h"
#include "platform/ui/Input.h"
#include "text/LinkAddress.h"

ENGINE_REGISTER_COMPONENT(MultipleLinkChecker);

void MultipleLinkChecker::OnCreate() {
    pTextLabel = GetComponent<ui::TextMeshLabel>();
    pCamera = ui::Camera::Main();
}

void MultipleLinkChecker::OnPointerClick(const ui::PointerEventData& /*event*/) {
    ui::TextMeshLabel* label = pTextLabel.Get();
    if (!label)
        return;
    int index =
        ui::TextMeshLabel::FindIntersectingLink(*label, ui::Input::MousePosition(), pCamera.Get());
    // The click missed every link, so there is no id to look up.
    if (index == -1)
        return;
    std::string linkId = label->GetLinkID(index);
    auto entry = std::find_if(links.begin(), links.end(),
                              [&](const LinkDescription& link) { return link.linkId == linkId; });
    if (entry == links.end())
        return;
    // An Email entry holds a bare mail address and needs the mailto form; a Url entry is handed
    // over unchanged.
    engine::Application::OpenUrl(entry->type == LinkDescription::Type::Email
                                     ? MailLinkAddress(entry->targetUrl)
                                     : entry->targetUrl);
}

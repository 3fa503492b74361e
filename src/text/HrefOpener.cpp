#include "text/HrefOpener.h"

#include "platform/engine/Application.h"
#include "text/RichText.h"

ENGINE_REGISTER_COMPONENT(HrefOpener);

void HrefOpener::OpenHref() {
    const std::string& name = RichText::HrefClickEvent::CurrentName();
    if (!name.empty())
        engine::Application::OpenUrl(name);
}

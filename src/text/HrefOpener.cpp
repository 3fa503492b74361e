#include "text/HrefOpener.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "text/RichText.h"

ENGINE_REGISTER_COMPONENT(HrefOpener);

namespace {

// A link's name comes from the label's text. Only web and mail addresses go to the system's
// opener: it would as readily open a local file, run a script address, or read a leading '-' as
// one of its own options.
bool HasOpenableScheme(std::string_view address) {
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string scheme(address.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// Names can be as long as the text; the log gets their start.
std::string Shortened(const std::string& name) {
    constexpr size_t kShown = 200;
    return name.size() <= kShown ? name : name.substr(0, kShown) + "...";
}

}  // namespace

void HrefOpener::OpenHref() {
    const std::string& name = RichText::HrefClickEvent::CurrentName();
    if (name.empty())
        return;
    if (!HasOpenableScheme(name)) {
        engine::Log::Warning("HrefOpener: not opening '" + Shortened(name) +
                             "': only http, https and mailto links open");
        return;
    }
    engine::Application::OpenUrl(name);
}

#pragma once

#include "platform/engine/ComponentRegistry.h"

// The listener a scene binds to a rich-text label's onHrefClick so that its links open: the
// link's name is the address handed to the system when it is an http, https or mailto address;
// any other is logged as a warning and not opened.
class HrefOpener : public engine::Component {
    ENGINE_COMPONENT(HrefOpener)

public:
    // Opens the name the click event is being raised with; outside a click, nothing.
    void OpenHref();

    void Reflect(engine::FieldVisitor& v) override {
        v.Operation("OpenHref", [this] { OpenHref(); });
    }
};

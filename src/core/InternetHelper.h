#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

// Answers, asynchronously, whether the device can reach the internet: one GET of the probe host.
// Creates its own scene object on first use.
class InternetHelper : public engine::Component {
    ENGINE_COMPONENT(InternetHelper)

public:
    static InternetHelper* Instance();

    // Starts one probe; `result` is called once, later, on the main thread (if set).
    void CheckInternetConnection(std::function<void(bool)> result);

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("probeHost", probeHost);
        v.Field("timeoutSeconds", timeoutSeconds);
    }

    // Bodies up to this long are logged whole; a longer one by its start and its length.
    static constexpr std::size_t kLoggedBodyBytes = 4096;
    // The most of an answer a probe holds, whatever its length.
    static constexpr std::size_t kKeptBodyBytes = 64 * 1024;

private:
    static void Init();
    engine::Task CheckConnectionInternal(std::function<void(bool)> result);

    // A bare host name: the web layer completes it to http://<host>/.
    std::string probeHost = "example.com";
    // An install tap waits on the probe, so it must answer soon, however the host trickles.
    float timeoutSeconds = 10;

    static inline engine::Handle<InternetHelper> instance;
};

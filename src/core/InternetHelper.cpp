/*
 * Probes one host with a GET and reports a plain yes or no. Instance() creates the helper's scene
 * object when needed, and each check runs as its own task on it, so several may be under way at
 * once. The outcome is logged before the caller's callback runs.
 */
#include "core/InternetHelper.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/web/WebRequest.h"

ENGINE_REGISTER_COMPONENT(InternetHelper);

using engine::Log;

namespace {

// The body as text, cut at a character boundary past the logged length, so a large answer costs
// no more memory or log than a small one.
std::string LoggedBody(const std::vector<std::uint8_t>& body) {
    if (body.size() <= InternetHelper::kLoggedBodyBytes)
        return std::string(body.begin(), body.end());
    // The body is longer than the limit here, so body[end] exists. If a three-byte character fills
    // bytes 4095 to 4097, byte 4096 is a continuation byte, end drops to 4095 and the character is
    // left out whole. Three steps suffice, as a UTF-8 character has at most three continuation
    // bytes.
    std::size_t end = InternetHelper::kLoggedBodyBytes;
    // Back off over UTF-8 continuation bytes so no character is cut in two.
    for (int i = 0; i < 3 && end > 0 && (body[end] & 0xC0) == 0x80; ++i)
        --end;
    return std::string(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(end)) + "... (" +
           std::to_string(body.size()) + " bytes)";
}

}  // namespace

InternetHelper* InternetHelper::Instance() {
    Init();
    return instance.Get();
}

void InternetHelper::Init() {
    // The handle is tested rather than a flag, so a helper that was destroyed is created anew on
    // the next use.
    if (instance)
        return;
    auto& object = engine::Engine::Current().GetScene().CreateObject("InternetHelper");
    instance = object.AddComponent<InternetHelper>();
}

void InternetHelper::CheckInternetConnection(std::function<void(bool)> result) {
    StartTask(CheckConnectionInternal(std::move(result)));
}

engine::Task InternetHelper::CheckConnectionInternal(std::function<void(bool)> result) {
    auto request = web::WebRequest::Get(probeHost);
    request->SetTimeout(timeoutSeconds);
    request->SendWebRequest();
    co_await request->Wait();
    switch (request->Result()) {
        case web::WebResult::Success:
            Log::Info("CheckConnection:\nReceived " + LoggedBody(request->Bytes()));
            if (result)
                result(true);
            break;
        case web::WebResult::ConnectionError:
        case web::WebResult::DataProcessingError:
            Log::Error("CheckConnection: Error: " + request->Error());
            if (result)
                result(false);
            break;
        // A host that answers with an HTTP error counts as offline too, although it was reached.
        case web::WebResult::ProtocolError:
            Log::Error("CheckConnection: HTTP Error: " + request->Error());
            if (result)
                result(false);
            break;
        case web::WebResult::InProgress:
            break;
    }
}

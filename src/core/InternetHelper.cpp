#include "core/InternetHelper.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/web/WebRequest.h"

#include <algorithm>
#include <cstdint>

ENGINE_REGISTER_COMPONENT(InternetHelper);

using engine::Log;

namespace {

// The body as text, cut at a character boundary past the logged length, so a large answer costs
// no more log than a small one. `length` is the whole answer's, of which `body` is the start.
std::string LoggedBody(const std::vector<std::uint8_t>& body, std::uint64_t length) {
    if (length <= InternetHelper::kLoggedBodyBytes && body.size() == length)
        return std::string(body.begin(), body.end());
    std::size_t end = InternetHelper::kLoggedBodyBytes;
    // Back off over UTF-8 continuation bytes so no character is cut in two.
    for (int i = 0; i < 3 && end > 0 && end < body.size() && (body[end] & 0xC0) == 0x80; ++i)
        --end;
    end = std::min(end, body.size());
    return std::string(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(end)) + "... (" +
           std::to_string(length) + " bytes)";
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
    // Only the logged start is ever read; the rest is counted, so a long answer still connects.
    request->SetKeptBodyBytes(kKeptBodyBytes);
    request->SendWebRequest();
    co_await request->Wait();
    switch (request->Result()) {
        case web::WebResult::Success:
            Log::Info("CheckConnection:\nReceived " +
                      LoggedBody(request->Bytes(), request->BodyLength()));
            if (result)
                result(true);
            break;
        case web::WebResult::ConnectionError:
        case web::WebResult::DataProcessingError:
            Log::Error("CheckConnection: Error: " + request->Error());
            if (result)
                result(false);
            break;
        case web::WebResult::ProtocolError:
            Log::Error("CheckConnection: HTTP Error: " + request->Error());
            if (result)
                result(false);
            break;
        case web::WebResult::InProgress:
            break;
    }
}

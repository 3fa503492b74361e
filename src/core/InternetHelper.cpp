#include "core/InternetHelper.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/web/WebRequest.h"

ENGINE_REGISTER_COMPONENT(InternetHelper);

using engine::Log;

InternetHelper* InternetHelper::Instance() {
    Init();
    return instance.Get();
}

void InternetHelper::Init() {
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
    request->SendWebRequest();
    co_await request->Wait();
    switch (request->Result()) {
        case web::WebResult::Success:
            Log::Info("CheckConnection:\nReceived " + request->Text());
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

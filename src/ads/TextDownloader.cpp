/*
 * Fetches text over HTTP in a coroutine: the public calls start a task that sends one request,
 * waits for it and turns the outcome into a single callback. The shared instance is made on
 * demand.
 */
#include "ads/TextDownloader.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/web/WebRequest.h"

ENGINE_REGISTER_COMPONENT(TextDownloader);

TextDownloader* TextDownloader::Instance() {
    Init();
    return instance.Get();
}

// Does nothing while the handle still points to a live component, so repeated calls share one
// scene object.
void TextDownloader::Init() {
    if (instance)
        return;
    auto& object = engine::Engine::Current().GetScene().CreateObject("TextDownloader");
    instance = object.AddComponent<TextDownloader>();
}

void TextDownloader::DownloadConfig(const std::string& url, Callback callback, Limits limits) {
    StartTask(DownloadConfigInternal(url, std::move(callback), limits));
}

void TextDownloader::DownloadConfig(const std::string& url, Callback callback) {
    DownloadConfig(url, std::move(callback), Limits{});
}

// The address and callback are taken by value: the coroutine is still waiting after DownloadConfig
// has returned, when references to the caller's arguments could dangle.
engine::Task TextDownloader::DownloadConfigInternal(std::string url, Callback callback,
                                                    Limits limits) {
    auto request = web::WebRequest::Get(std::move(url));
    // Both limits have to be set before the request is sent.
    request->SetMaxBodyBytes(limits.maxBytes);
    request->SetTimeout(limits.timeoutSeconds);
    request->SendWebRequest();
    co_await request->Wait();
    switch (request->Result()) {
        case web::WebResult::Success:
            if (callback)
                callback(request->Text(), {});
            break;
        case web::WebResult::ConnectionError:
        case web::WebResult::ProtocolError:
        case web::WebResult::DataProcessingError:
            if (callback)
                callback(std::nullopt,
                         std::string(web::Describe(request->Result())) + ": " + request->Error());
            break;
        case web::WebResult::InProgress:
            break;
    }
}

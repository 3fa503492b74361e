#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

// Downloads a text document by address, each download a frame task of its own. Creates its own
// scene object ("TextDownloader") on first use.
class TextDownloader : public engine::Component {
    ENGINE_COMPONENT(TextDownloader)

public:
    using Callback = std::function<void(const std::optional<std::string>& text)>;

    static TextDownloader* Instance();

    // One plain GET of `url`. The callback gets the body on success and nothing on a connection
    // error, an HTTP error status or a body that can't be processed; it runs on the main thread
    // in the frame the request ends. Nothing is retried.
    void DownloadConfig(const std::string& url, Callback callback);

private:
    static void Init();
    engine::Task DownloadConfigInternal(std::string url, Callback callback);

    static inline engine::Handle<TextDownloader> instance;
};

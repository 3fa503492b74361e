#pragma once

#include <cstddef>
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
    // On failure `text` is empty and `failure` names the result class and the error, e.g.
    // "protocol error: HTTP/1.1 404 Not Found"; on success `failure` is empty.
    using Callback =
        std::function<void(const std::optional<std::string>& text, const std::string& failure)>;

    // Tighter than the platform's web limits; zero keeps the platform's.
    struct Limits {
        std::size_t maxBytes = 0;   // a longer body is a data-processing error
        double timeoutSeconds = 0;  // overall, however steadily the bytes arrive
    };

    static TextDownloader* Instance();

    // One plain GET of `url`. The callback gets the body on success and nothing on a connection
    // error (a deadline passed included), an HTTP error status or a body that can't be processed
    // (one over the size limit included); it runs on the main thread in the frame the request
    // ends. Nothing is retried.
    void DownloadConfig(const std::string& url, Callback callback, Limits limits);
    void DownloadConfig(const std::string& url, Callback callback);

private:
    static void Init();
    engine::Task DownloadConfigInternal(std::string url, Callback callback, Limits limits);

    static inline engine::Handle<TextDownloader> instance;
};

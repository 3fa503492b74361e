#pragma once

#include <cstdint>
#include <span>
#include <system_error>

namespace web {

// Takes a web request's body chunk by chunk, on the transport's thread and in order, instead of
// the request holding it in memory. A transport that can't stream hands the whole body over when
// it finishes. The request's size limit still applies to what reaches the sink.
class BodySink {
public:
    virtual ~BodySink() = default;
    // False stops the transfer: it then ends as a data-processing error, and Error() says why.
    virtual bool Write(std::span<const std::uint8_t> chunk) = 0;
    // A new response starts (an interim one ended): what was written so far goes.
    virtual bool Restart() = 0;
    // The first failure, or none. Read once the request is done.
    virtual std::error_code Error() const = 0;
};

}  // namespace web

#pragma once

#include <memory>

#include "platform/web/WebRequest.h"

namespace web {

class FileReader;

// Runs web transfers on one worker thread that drives a libcurl multi handle, and file:// reads on
// a thread of their own, so neither kind waits behind the other. Destroying the transport ends
// the transfers still in flight as ConnectionError "aborted".
class CurlTransport : public WebTransport {
public:
    // libcurl's global setup is not thread-safe, so it must run before any thread starts. Safe to
    // call more than once.
    static void GlobalInit();

    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void Start(std::shared_ptr<Transfer> transfer) override;

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
    std::unique_ptr<FileReader> m_files;
};

}  // namespace web

#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/web/WebRequest.h"

namespace web {

// Reads file:// transfers, one after another, on a thread of its own, so a slow disk never holds
// a web request. Only regular files are read: a FIFO or a device could block the reader for good
// or never end. Destroying the reader ends the reads still queued as ConnectionError "aborted".
class FileReader {
public:
    FileReader();
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    void Enqueue(std::shared_ptr<Transfer> transfer);

    // The decoded local path of a file:// URL; nothing for any other URL, a host other than
    // localhost, or an escape that decodes to a control character.
    static std::optional<std::string> LocalPath(const std::string& url);
    static bool IsFileUrl(const std::string& url);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Transfer>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts once the members it uses exist
};

}  // namespace web

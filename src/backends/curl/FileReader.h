#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/web/WebRequest.h"

namespace web {

// Reads file:// transfers, one after another, on a thread of its own, so a slow disk never holds
// a web request. Only regular files are read: a FIFO or a device could block the reader for good
// or never end. Stopping the reader ends the read under way at its next chunk and the reads still
// queued, each as ConnectionError "aborted".
class FileReader {
public:
    // `afterChunk`, for tests, runs on the reader's thread after each chunk it has read.
    explicit FileReader(std::function<void()> afterChunk = {});
    // Stops, then waits for the thread until the app's exit deadline at most: a chunk from a slow
    // disk must not hold the exit. A thread still busy then is left behind with what it uses.
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    void Enqueue(std::shared_ptr<Transfer> transfer);
    // Returns at once; the reader takes no more transfers.
    void Stop();

    // The decoded local path of a file:// URL; nothing for any other URL, a host other than
    // localhost, or an escape that decodes to a control character.
    static std::optional<std::string> LocalPath(const std::string& url);
    static bool IsFileUrl(const std::string& url);

private:
    // Shared with the thread, so a thread left behind at exit still has it.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::shared_ptr<Transfer>> queue;
        std::atomic<bool> stopping{false};  // written under the mutex, read between chunks
        bool ended = false;
    };
    static void Run(State& state, const std::function<void()>& afterChunk);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace web

#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace storage_test {

// A fresh folder under the system temp dir, removed with everything in it (even if a test made
// parts of it read-only).
class TempDir {
public:
    TempDir() {
        std::random_device device;
        auto base = std::filesystem::temp_directory_path();
        do {
            m_path = base / ("storage-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(device()));
        } while (!std::filesystem::create_directory(m_path));
    }
    ~TempDir() {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                ::chmod(it->path().c_str(), 0700);
        }
        ::chmod(m_path.c_str(), 0700);
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Permissions do not stop root, so tests that need an unwritable place must use another way.
inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> EntryNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A FIFO that nobody writes to. Once `patience` has passed, a reader stuck opening it is let go
// (it then reads an empty file), so a test of code that wrongly waits on it fails instead of
// hanging.
class Fifo {
public:
    explicit Fifo(std::filesystem::path path,
                  std::chrono::milliseconds patience = std::chrono::milliseconds(2000))
        : m_path(std::move(path)) {
        m_ok = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_watchdog = std::thread([this, patience] {
            std::unique_lock lock(m_mutex);
            if (m_stopped.wait_for(lock, patience, [this] { return m_stop; }))
                return;
            while (!m_stopped.wait_for(lock, std::chrono::milliseconds(50),
                                       [this] { return m_stop; })) {
                // Succeeds only while a reader is waiting in open().
                int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
        });
    }
    ~Fifo() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_all();
        m_watchdog.join();
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool Made() const { return m_ok; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    bool m_ok = false;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_watchdog;
};

}  // namespace storage_test

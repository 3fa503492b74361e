#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

// Receives every line written through Log. Sinks may be called from any thread, but never two at
// once: Log serializes them.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

// The app's log. Texts go out exactly as given: no prefix or timestamp is added.
class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Returns a token for RemoveSink. The log keeps the sink alive until it is removed.
    static int AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(int token);
};

// Prints information lines to stdout and warnings and errors to stderr.
class ConsoleLogSink : public LogSink {
public:
    void Write(LogLevel level, std::string_view text) override;
};

// One JSON object per line: {"level":"warning","text":"..."}. Flushed after every line so a crash
// loses nothing that was logged.
class JsonLinesLogSink : public LogSink {
public:
    // Appends to `path`, a regular file or none yet; anything else is refused without waiting.
    explicit JsonLinesLogSink(const std::string& path);
    ~JsonLinesLogSink() override;
    bool IsOpen() const { return m_file != nullptr; }
    // Why the file could not be opened, when it could not.
    const std::string& OpenError() const { return m_openError; }
    void Write(LogLevel level, std::string_view text) override;
    // The OS error of the first line that could not be written; 0 while every line was.
    int WriteError() const { return m_writeError.load(); }

private:
    std::FILE* m_file = nullptr;
    std::string m_openError;
    std::atomic<int> m_writeError = 0;
};

struct LogLine {
    LogLevel level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

// Keeps every line in memory, for tests and for the script's expect-log.
class CaptureLogSink : public LogSink {
public:
    void Write(LogLevel level, std::string_view text) override;
    std::vector<LogLine> Lines() const;
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LogLine> m_lines;
};

// Adds a capture sink for the lifetime of the scope.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CaptureLogSink& operator*() { return *m_sink; }
    CaptureLogSink* operator->() { return m_sink.get(); }

private:
    std::shared_ptr<CaptureLogSink> m_sink;
    int m_token;
};

}  // namespace engine

/*
 * Hands each log line, text unchanged, to the registered sinks in the order they were added, on
 * the calling thread. The level shortcuts end in Log::Write, which holds one process-wide mutex
 * while the sinks run. Adding and removing sinks takes the same mutex, so the list can't change in
 * the middle of a line. A line written while no sink is registered is dropped.
 */
#include "platform/engine/Log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/storage/Files.h"

namespace engine {

namespace {

struct SinkTable {
    std::mutex mutex;
    int nextToken = 1;
    std::vector<std::pair<int, std::shared_ptr<LogSink>>> sinks;
};

SinkTable& Table() {
    static SinkTable table;
    return table;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& table = Table();
    // Not recursive: a sink that logs, or adds or removes a sink, from inside its own Write would
    // lock this mutex twice on one thread.
    std::lock_guard lock(table.mutex);
    for (auto& [token, sink] : table.sinks)
        sink->Write(level, text);
}

int Log::AddSink(std::shared_ptr<LogSink> sink) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    int token = table.nextToken++;
    table.sinks.emplace_back(token, std::move(sink));
    return token;
}

void Log::RemoveSink(int token) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    // The lock waits out a line in progress, so no line reaches the sink through this token
    // afterwards. An unknown token removes nothing.
    std::erase_if(table.sinks, [token](const auto& entry) { return entry.first == token; });
}

void ConsoleLogSink::Write(LogLevel level, std::string_view text) {
    std::FILE* out = level == LogLevel::Info ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

JsonLinesLogSink::JsonLinesLogSink(const std::string& path) {
    std::error_code error;
    const int fd = Files::OpenRegularFileForWriting(path, /*append=*/true, &error);
    if (fd >= 0)
        m_file = ::fdopen(fd, "a");
    // Only a successful fdopen passes the descriptor to the FILE, so on failure it is closed here,
    // after errno is read, since close may overwrite it.
    if (fd >= 0 && !m_file) {
        error.assign(errno, std::generic_category());
        ::close(fd);
    }
    if (!m_file)
        m_openError = error.message();
}

JsonLinesLogSink::~JsonLinesLogSink() {
    if (m_file)
        std::fclose(m_file);
}

void JsonLinesLogSink::Write(LogLevel level, std::string_view text) {
    if (!m_file)
        return;
    nlohmann::json line = {{"level", LogLevelName(level)}, {"text", text}};
    // Replace rather than throw on invalid UTF-8: a log line must never take the app down.
    std::string encoded = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    encoded.push_back('\n');
    // Keeps an older errno from being recorded as this line's failure. If a failed write leaves it
    // 0, EIO is stored, because 0 means no error.
    errno = 0;
    const bool written = std::fwrite(encoded.data(), 1, encoded.size(), m_file) == encoded.size();
    // fflush is tested first so that it runs even after a short fwrite. Later failures don't
    // replace the first one.
    if ((std::fflush(m_file) != 0 || !written) && m_writeError.load() == 0)
        m_writeError.store(errno != 0 ? errno : EIO);
}

void CaptureLogSink::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back({level, std::string(text)});
}

std::vector<LogLine> CaptureLogSink::Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool CaptureLogSink::Contains(std::string_view text) const {
    return Count(text) > 0;
}

size_t CaptureLogSink::Count(std::string_view text) const {
    std::lock_guard lock(m_mutex);
    // Compares whole texts: after "disk full" is logged, counting "disk" gives 0.
    return static_cast<size_t>(std::count_if(m_lines.begin(), m_lines.end(),
                                             [&](const LogLine& l) { return l.text == text; }));
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

// m_sink is declared before m_token, so it is already built when AddSink receives it.
ScopedLogCapture::ScopedLogCapture()
    : m_sink(std::make_shared<CaptureLogSink>()), m_token(Log::AddSink(m_sink)) {}

ScopedLogCapture::~ScopedLogCapture() {
    Log::RemoveSink(m_token);
}

}  // namespace engine

/*
 * Runs the app as a child process and starts it again when the watched folder changes. One loop
 * polls both: it asks whether the child has ended and compares a new snapshot of the folder with
 * the one last shown. A failed start or a crash doesn't end the loop; it waits for the next
 * change. A signal only sets a flag, which the loop reads between its sleeps.
 */
#include "app/PublishPreview.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>

extern char** environ;

namespace publish {

namespace fs = std::filesystem;

// Counts folders and links towards maxEntries too, though only regular files are recorded. An
// entry at maxDepth is still looked at but not entered. An error in the walk ends it with what was
// found so far, so a missing folder gives an empty snapshot.
FolderSnapshot SnapshotFolder(const fs::path& folder, const SnapshotLimits& limits) {
    FolderSnapshot snapshot;
    std::error_code ec;
    auto it = fs::recursive_directory_iterator(folder, fs::directory_options::none, ec);
    std::size_t seen = 0;
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (++seen > limits.maxEntries) {
            snapshot.truncated = true;
            break;
        }
        if (it.depth() >= limits.maxDepth) {
            it.disable_recursion_pending();
            snapshot.truncated = true;
        }
        std::error_code entryError;
        const fs::file_status status = it->symlink_status(entryError);
        if (entryError || !fs::is_regular_file(status))
            continue;
        const auto modified = it->last_write_time(entryError);
        const auto size = it->file_size(entryError);
        if (entryError)
            continue;
        // The times are only compared with each other, so the clock's epoch doesn't matter.
        snapshot.files[fs::relative(it->path(), folder, entryError).string()] = {
            std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch())
                .count(),
            size};
    }
    return snapshot;
}

namespace {

// Set from a signal handler, where little more than a lock-free atomic store is allowed.
std::atomic<bool> s_stop{false};

void OnStop(int) {
    s_stop.store(true);
}

// Owns at most one process. m_pid is 0 when there is none, and it is cleared as soon as the
// process has been reaped, because the system may give the number to another process that a later
// kill would hit.
class Child {
public:
    ~Child() { Stop(); }

    bool Start(const std::string& executable, const std::vector<std::string>& args,
               std::string& error) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // posix_spawn finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        const int failed =
            posix_spawn(&m_pid, executable.c_str(), nullptr, nullptr, argv.data(), environ);
        if (failed != 0) {
            // After a failed spawn the pid has no defined value, so it is reset before Stop could
            // use it.
            m_pid = 0;
            error = "the app can't be started: " + std::system_category().message(failed);
            return false;
        }
        return true;
    }

    bool IsRunning() const { return m_pid > 0; }

    // The exit status once it has ended by itself; nothing while it runs.
    std::optional<int> Poll() {
        if (m_pid <= 0)
            return std::nullopt;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return std::nullopt;
        m_pid = 0;
        // A death by signal becomes 128 plus its number, as shells do: signal 11 gives 139. It is
        // never 0, so a crash isn't taken for a closed window.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Asks it to end as a closed window does, and makes sure within a second.
    void Stop() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // After 100 waits of 10 ms the process is killed outright; that signal can't be caught, so
        // the blocking wait below comes to an end.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};

}  // namespace

int RunPreview(const PreviewOptions& options) {
    // Clears a stop left by an earlier run in the same process.
    s_stop.store(false);
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt {
    }, oldTerm{};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);

    const auto began = std::chrono::steady_clock::now();
    auto overdue = [&] {
        return options.runFor && std::chrono::steady_clock::now() - began >= *options.runFor;
    };
    Child child;
    // Taken before the first start, so an edit made while the app starts shows up as a change at
    // the next poll.
    FolderSnapshot shown = SnapshotFolder(options.folder);
    if (shown.truncated)
        std::fprintf(stderr,
                     "preview: '%s' holds more than a showcase needs; only part of it is watched\n",
                     options.folder.c_str());
    auto start = [&] {
        std::vector<std::string> args;
        std::string error;
        if (!options.prepare(args, error) || !child.Start(options.executable, args, error)) {
            std::fprintf(stderr, "preview: %s; waiting for a change\n", error.c_str());
            return;
        }
        std::fprintf(stderr, "preview: started the app on '%s'\n", options.folder.c_str());
    };
    start();
    int status = 0;
    while (!s_stop.load() && !overdue()) {
        std::this_thread::sleep_for(options.poll);
        if (auto ended = child.Poll()) {
            if (*ended == 0) {
                status = 0;  // the window was closed
                break;
            }
            std::fprintf(stderr, "preview: the app ended with status %d; waiting for a change\n",
                         *ended);
        }
        FolderSnapshot now = SnapshotFolder(options.folder);
        if (now == shown)
            continue;
        // Wait until the writes are over, within a bound, so a save in steps starts one run.
        const auto settleBy = std::chrono::steady_clock::now() + 20 * options.settle;
        // Each snapshot is compared with the one before it, not with the one shown, so an edit
        // that is undone meanwhile still restarts the app. With the default 300 ms the bound is 20
        // * 300 ms = 6 s, after which a folder that keeps changing is taken as it is.
        for (;;) {
            std::this_thread::sleep_for(options.settle);
            FolderSnapshot later = SnapshotFolder(options.folder);
            const bool settled = later == now;
            now = std::move(later);
            if (settled || std::chrono::steady_clock::now() > settleBy || s_stop.load())
                break;
        }
        shown = std::move(now);
        std::fprintf(stderr, "preview: the showcase changed; starting it again\n");
        // The old process must be gone first: Start overwrites m_pid, and the old one could no
        // longer be stopped.
        child.Stop();
        start();
    }
    child.Stop();
    // Gives the caller back its own handlers, once the child has been stopped.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    return status;
}

}  // namespace publish

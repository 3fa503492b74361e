// The desktop opener: the address reaches the system opener as exactly one argument, whatever it
// holds, and no shell ever sees it. A stand-in xdg-open on PATH writes down what it was given.

#include "backends/desktop/UrlOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/engine/Log.h"
#include "platform/storage/TempDir.h"

namespace {

using storage_test::ReadText;
using storage_test::TempDir;
using storage_test::WriteText;

// Puts `folder` alone on PATH for the scope.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& folder) {
        if (const char* old = std::getenv("PATH"))
            m_old = old;
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~ScopedPath() {
        if (m_old) {
            ::setenv("PATH", m_old->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    std::optional<std::string> m_old;
};

struct UrlOpener : ::testing::Test {
    UrlOpener() {
        // The argument count, then each argument between markers, so line breaks show.
        WriteText(dir / "xdg-open",
                  "#!/bin/sh\n"
                  "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"" +
                      (dir / "args").string() + "\"\n");
        ::chmod((dir / "xdg-open").c_str(), 0755);
    }
    // Runs the opener for `url` and waits for it; what it was given.
    std::string Open(const std::string& url) {
        int pid = -1;
        {
            ScopedPath path(dir.Path().string() + ":/bin:/usr/bin");
            pid = desktop::StartSystemOpener(url);
        }
        EXPECT_GT(pid, 0);
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return ReadText(dir / "args");
    }
    TempDir dir;
};

TEST_F(UrlOpener, TheAddressIsOneArgumentAsWritten) {
    const std::string pwned = (dir / "pwned").string();
    const std::string cases[] = {
        "https://example.com/page?a=1&b=2#top",
        "mailto:someone@example.com?subject=&body=",
        "https://example.com/$(touch " + pwned + ")`touch " + pwned + "`;touch " + pwned,
        "two words 'quoted' \"double\"\nnext line | > " + pwned,
        "-not-an-option",
    };
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Open(url), "1\n[" + url + "]\n");
    }
    EXPECT_FALSE(std::filesystem::exists(pwned)) << "nothing in an address ran as a command";
}

TEST_F(UrlOpener, AMissingOpenerIsAWarning) {
    TempDir empty;
    engine::ScopedLogCapture log;
    int pid = 0;
    {
        ScopedPath path(empty.Path().string());
        pid = desktop::StartSystemOpener("https://example.com");
    }
    EXPECT_EQ(pid, -1);
    ASSERT_EQ(log->Lines().size(), 1u);
    EXPECT_EQ(log->Lines()[0].level, engine::LogLevel::Warning);
}

}  // namespace

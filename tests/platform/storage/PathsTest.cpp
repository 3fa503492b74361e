/*
 * Checks how the default data and assets folders are chosen from environment variables, the
 * executable's path and what exists on disk. Environment and current folder belong to the whole
 * process, so each test that changes them puts them back. The assets tests build the folder layout
 * for real, then compare the returned path with the one expected.
 */
#include "platform/storage/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::Paths;
using storage_test::TempDir;

// Sets (or with nullptr unsets) a variable and restores the old value on scope exit.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied into a string before setenv, since the pointer from getenv may
        // not stay valid after a change.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* m_name;
    // Empty optional means the variable was unset, which is restored differently from a variable
    // set to "".
    std::optional<std::string> m_old;
};

TEST(PathsTest, DefaultDataDirPrefersXdgThenHomeThenTmp) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An empty or relative value counts as unset, so the choice moves on to the next source. With
    // both relative, as in the last row, the result is /tmp/Game.
    const Case cases[] = {
        {"/xdg/data", "/home/u", "/xdg/data/Game"},
        {nullptr, "/home/u", "/home/u/.local/share/Game"},
        {"", "/home/u", "/home/u/.local/share/Game"},
        {"relative/data", "/home/u", "/home/u/.local/share/Game"},
        {nullptr, nullptr, "/tmp/Game"},
        {nullptr, "", "/tmp/Game"},
        {"relative/data", "relative/home", "/tmp/Game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        // Both guards live for one pass of the loop, so no case sees the values of the one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Paths::DefaultDataDir("Game"), fs::path(c.expected));
    }
}

TEST(PathsTest, DefaultAssetsDirUsesFolderBesideBinaryOnlyIfItIsAFolder) {
    struct Case {
        const char* name;
        // Puts something, or nothing, at bin/assets before the path is asked for.
        std::function<void(const fs::path& bin)> setUp;
        bool besideBinary;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& bin) { fs::create_directory(bin / "assets"); }, true},
        {"symlink to folder",
         [](const fs::path& bin) {
             fs::create_directory(bin / "real");
             fs::create_directory_symlink(bin / "real", bin / "assets");
         },
         true},
        {"missing", [](const fs::path&) {}, false},
        {"regular file", [](const fs::path& bin) { storage_test::WriteText(bin / "assets", ""); },
         false},
        {"dangling symlink",
         [](const fs::path& bin) { fs::create_directory_symlink(bin / "gone", bin / "assets"); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "bin");
        c.setUp(dir / "bin");
        // This folder is never created, so the fallback must be returned without a check that it
        // exists.
        const fs::path source = dir / "src" / "assets";
        fs::path expected = c.besideBinary ? dir / "bin" / "assets" : source;
        EXPECT_EQ(Paths::DefaultAssetsDir(dir / "bin" / "game", source), expected);
    }
}

TEST(PathsTest, DefaultAssetsDirIgnoresCurrentFolderForBareExecutableName) {
    TempDir dir;
    fs::create_directory(dir / "assets");
    const fs::path previous = fs::current_path();
    // The folder now current does contain "assets", so a bare "game" resolved against it would
    // give the wrong answer.
    fs::current_path(dir.Path());
    fs::path found = Paths::DefaultAssetsDir("game", "/src/assets");
    // Restored before the check and before TempDir goes away, so the process isn't left standing
    // in a deleted folder.
    fs::current_path(previous);
    EXPECT_EQ(found, fs::path("/src/assets"));
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// A frame of the screen's size is allocated at start: the size the command line accepts is
// bounded, and over it is a usage error.
TEST(ScreenSizeOption, SidesOverTheLimitAreRefused) {
    const struct {
        const char* size;
        bool ok;
    } cases[] = {{"540x960", true},    {"8192x8192", true},    {"8193x100", false},
                 {"100x32768", false}, {"32768x32768", false}, {"0x100", false}};
    for (const auto& c : cases) {
        CommandLineResult parsed = ParseCommandLine({"--headless", "--size", c.size});
        EXPECT_EQ(parsed.ok, c.ok) << c.size << ": " << parsed.error;
        if (!parsed.ok) {
            EXPECT_NE(parsed.error.find("--size"), std::string::npos) << parsed.error;
        }
    }
}

// The safe area is where the content is laid out: outside the screen it can't be seen or tapped.
TEST(SafeAreaOption, AnAreaBeyondTheScreenIsRefused) {
    const struct {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--safe-area", "0,0,540,960"}, true},
        {{"--safe-area", "0,40,540,880"}, true},
        {{"--safe-area", "0,0,1080,1920", "--size", "1080x1920"}, true},  // either order
        {{"--safe-area", "380,0,540,960"}, false},
        {{"--safe-area", "0,0,541,960"}, false},
        {{"--safe-area", "0,900,540,100"}, false},
        {{"--safe-area", "2147483647,0,1,1"}, false},
        {{"--safe-area", "0,0,1080,1920"}, false},  // the default screen is 540x960
    };
    for (const auto& c : cases) {
        CommandLineResult parsed = ParseCommandLine(c.args);
        EXPECT_EQ(parsed.ok, c.ok) << c.args[1] << ": " << parsed.error;
        if (!parsed.ok) {
            EXPECT_NE(parsed.error.find("--safe-area"), std::string::npos) << parsed.error;
        }
    }
}

}  // namespace

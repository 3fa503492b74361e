#include <gtest/gtest.h>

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

}  // namespace

// Each bounded option at its bound and one past it, each dimension on its own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// Seventeen significant digits bring a double back unchanged. With fewer, the bound and its
// neighbour could print alike, and the cases one step past a bound would test the bound itself.
// The longest result fits easily into the 64 bytes.
std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

TEST(CommandLineEdge, EachBoundedOptionTakesItsBoundAndRefusesOnePast) {
    // For --fixed-step "one past" means the adjacent double: nextafter moves one step towards its
    // second argument, so 0.0 goes below the minimum and 2.0 above the maximum. The largest frame
    // count accepted, 2147483647, is the top of a 32-bit int.
    const struct {
        std::vector<std::string> args;
        bool ok;
        const char* option;  // named by the error
    } cases[] = {
        {{"--size", "8192x100"}, true, "--size"},
        {{"--size", "100x8192"}, true, "--size"},
        {{"--size", "8193x100"}, false, "--size"},
        {{"--size", "100x8193"}, false, "--size"},
        {{"--size", "8192x8193"}, false, "--size"},
        {{"--size", "8193x8192"}, false, "--size"},
        {{"--fixed-step", Number(kMinFixedStep)}, true, "--fixed-step"},
        {{"--fixed-step", Number(std::nextafter(kMinFixedStep, 0.0))}, false, "--fixed-step"},
        {{"--fixed-step", Number(kMaxFixedStep)}, true, "--fixed-step"},
        {{"--fixed-step", Number(std::nextafter(kMaxFixedStep, 2.0))}, false, "--fixed-step"},
        {{"--dpi", "1"}, true, "--dpi"},
        {{"--dpi", "0"}, false, "--dpi"},
        {{"--frames", "1"}, true, "--frames"},
        {{"--frames", "0"}, false, "--frames"},
        {{"--frames", "2147483647"}, true, "--frames"},
        {{"--frames", "2147483648"}, false, "--frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // Every case also passes --headless, so a row needs only the option it is about.
        std::vector<std::string> args{"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandLineResult parsed = ParseCommandLine(args);
        EXPECT_EQ(parsed.ok, c.ok) << parsed.error;
        if (!c.ok) {
            // rfind with position 0 matches only at the very start, so the message has to open
            // with the option's name.
            EXPECT_EQ(parsed.error.rfind(c.option, 0), 0u) << parsed.error;
        }
    }
}

// The safe area may reach the screen's far edge in each direction alone, not a pixel past it.
TEST(CommandLineEdge, TheSafeAreaMayTouchEachFarEdgeButNotCrossIt) {
    // Each area is x, y, width, height on a screen of 540 by 960. 539 + 1 = 540 just touches the
    // right edge and 540 + 1 = 541 crosses it; likewise 959 + 1 = 960 and 960 + 1 = 961 at the far
    // vertical edge.
    const struct {
        const char* area;
        bool ok;
    } cases[] = {
        {"539,0,1,960", true},
        {"540,0,1,960", false},
        {"0,959,540,1", true},
        {"0,960,540,1", false},
    };
    for (const auto& c : cases) {
        const CommandLineResult parsed = ParseCommandLine({"--safe-area", c.area});
        EXPECT_EQ(parsed.ok, c.ok) << c.area << ": " << parsed.error;
    }
}

}  // namespace

// A run takes its assets from one place: a showcase folder or an asset folder, never both.
TEST(CommandLineEdge, AShowcaseAndAnAssetFolderExcludeEachOther) {
    const CommandLineResult both =
        ParseCommandLine({"--showcase", "showcases/a", "--assets", "assets"});
    EXPECT_FALSE(both.ok);
    EXPECT_EQ(both.error, "--showcase and --assets exclude each other");
    // An option without its value and one with an empty value are both refused, so an accepted run
    // never has an empty showcase folder from this option.
    EXPECT_FALSE(ParseCommandLine({"--showcase"}).ok);
    EXPECT_FALSE(ParseCommandLine({"--showcase", ""}).ok);
    // Combining with --version shows that it doesn't cut parsing short: the folder is still
    // stored.
    const CommandLineResult one = ParseCommandLine({"--showcase", "showcases/a", "--version"});
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_EQ(one.options.showcaseDir, "showcases/a");
    EXPECT_TRUE(one.options.version);
}

// A showcase.json of arbitrary text, under limits small enough that inputs reach them. The reader
// must never crash or hang, and its answer must hold together: a config exactly when no problem
// is an error, and every problem says where and what.

#include <string>

#include "FuzzSupport.h"
#include "app/Showcase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    showcase::ShowcaseLimits limits;
    if (input.Flag()) {
        limits.configBytes = 2048;
        limits.configDepth = 4;
        limits.stringBytes = 32;
        limits.maxScreenshots = 2;
        limits.maxThemeRoles = 3;
        limits.maxStoreSizes = 2;
    }
    const std::string_view text = input.Rest();
    auto parsed = showcase::ParseConfig(text, limits);
    fuzz::Check(parsed.config.has_value() == !parsed.problems.HasErrors(),
                "a config comes back exactly when nothing is an error");
    for (const showcase::Problem& p : parsed.problems.list) {
        fuzz::Check(!p.message.empty() && !p.file.empty(), "every problem says where and what");
        fuzz::Check(p.line >= 0 && p.column >= 0 && (p.line == 0) == (p.column == 0),
                    "a place is a line and a column, or none");
        fuzz::Check(p.message.size() < 4 * limits.stringBytes + 512,
                    "a message quotes the text only within the string limit");
    }
    if (text.size() > limits.configBytes)
        fuzz::Check(parsed.problems.list.size() == 1, "an oversized text is refused unread");
    if (parsed.config) {
        const auto& c = *parsed.config;
        fuzz::Check(showcase::IsReverseDns(c.app.id), "a config's app id is reverse DNS");
        fuzz::Check(!c.screenshots.empty() && c.screenshots.size() <= limits.maxScreenshots,
                    "a config's screenshots are within the limit");
        fuzz::Check(c.theme.size() <= limits.maxThemeRoles, "a config's theme is within the limit");
        for (const auto& [role, color] : c.theme) {
            for (float channel : {color.r, color.g, color.b, color.a})
                fuzz::Check(channel >= 0 && channel <= 1, "theme channels run from 0 to 1");
        }
    }
    return 0;
}

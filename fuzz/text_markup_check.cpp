// publish check's markup checker on arbitrary text, under limits small enough to reach: every
// finding lies inside the text and no more are reported than the limit allows.

#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "app/MarkupCheck.h"
#include "platform/ui/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    publish::MarkupLimits limits;
    limits.maxDepth = 6;
    limits.maxIssues = 8;
    const auto issues = publish::CheckMarkup(text, limits);
    fuzz::Check(issues.size() <= limits.maxIssues, "no more findings than the limit");
    const std::u32string chars = ui::DecodeUtf8(text);
    const int lines = 1 + static_cast<int>(std::count(chars.begin(), chars.end(), U'\n'));
    for (const publish::TextIssue& issue : issues) {
        fuzz::Check(issue.line >= 1 && issue.line <= lines, "a finding's line is in the text");
        fuzz::Check(issue.column >= 1 && issue.column <= static_cast<int>(chars.size()) + 1,
                    "a finding's column is in the text");
        fuzz::Check(!issue.what.empty(), "a finding says what is wrong");
    }
    // Text without a '<' has nothing to find but its encoding.
    if (text.find('<') == std::string_view::npos && ui::IsValidUtf8(text))
        fuzz::Check(issues.empty(), "plain text passes");
    publish::IsAllowedLink(text);
    return 0;
}

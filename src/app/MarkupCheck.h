#pragma once

// Checks a publisher's text as the labels will lay it out: the rich-text tags they know (<b>,
// <i>, <color=…>, <size=…>, <quad …/>, <link="…">, <a href=…>), each closed and nested in order,
// and links that open only https pages or a mail composer. A tag the labels don't know is shown
// as text: a warning, since "<3" is text too.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace publish {

struct TextIssue {
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in code points
    bool error = true;
    std::string what;
};

struct MarkupLimits {
    // A description or a manual is a few kilobytes; a text over this is itself the issue.
    std::size_t maxBytes = 256 * 1024;
    // Tags open at once; real texts nest two or three.
    std::size_t maxDepth = 32;
    // Past this many, the rest of the text is not reported on.
    std::size_t maxIssues = 20;
};

std::vector<TextIssue> CheckMarkup(std::string_view text, const MarkupLimits& limits = {});

// "https://host/…" with a host, or "mailto:someone@host…".
bool IsAllowedLink(std::string_view address);

}  // namespace publish

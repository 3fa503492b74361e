/*
 * Scans a text once, from the first code point to the last, and keeps a stack of the tags still
 * open. CheckMarkup finds each stretch from a '<' to its '>' and hands the content to Classify,
 * whose Kind decides what happens: push an opening tag, pop for a closing one, or report. Whatever
 * is left on the stack at the end was never closed. IsAllowedLink judges the address of an <a> and
 * can also be called alone. Findings carry the line and column where their tag starts, and limits
 * bound their number, the text's size and the nesting.
 */
#include "app/MarkupCheck.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/TextGenerator.h"
#include "platform/ui/Utf8.h"

namespace publish {

namespace {

// substr clamps the count, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::u32string_view text, std::u32string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Takes off one pair of matching quotes and leaves a mismatched or single quote in place. The size
// test matters for a lone quote character, which is its own front and back and would make size() -
// 2 wrap around.
std::u32string_view Unquote(std::u32string_view v) {
    if (v.size() >= 2 && (v.front() == U'"' || v.front() == U'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool IsHex(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// After '#' only 3, 4, 6 or 8 hex digits pass: #ffff does, #fffff doesn't. Names are compared
// exactly as listed, so "Red" is refused while "red" passes.
bool IsColor(std::u32string_view v) {
    v = Unquote(v);
    if (!v.empty() && v.front() == U'#') {
        v.remove_prefix(1);
        return (v.size() == 3 || v.size() == 4 || v.size() == 6 || v.size() == 8) &&
               std::all_of(v.begin(), v.end(), IsHex);
    }
    static constexpr std::u32string_view kNamed[] = {
        U"aqua",    U"black", U"blue",  U"brown",     U"cyan",   U"darkblue",
        U"fuchsia", U"green", U"grey",  U"lightblue", U"lime",   U"magenta",
        U"maroon",  U"navy",  U"olive", U"orange",    U"purple", U"red",
        U"silver",  U"teal",  U"white", U"yellow"};
    return std::find(std::begin(kNamed), std::end(kNamed), v) != std::end(kNamed);
}

// Only digits and dots reach strtod, which keeps out signs, exponents and words such as "inf" that
// it would otherwise accept. "0" and "." both give 0 and fail the last test.
bool IsPositiveNumber(std::u32string_view v) {
    v = Unquote(v);
    if (v.empty() || v.size() > 16)
        return false;
    std::string ascii;
    for (char32_t c : v) {
        if (!((c >= U'0' && c <= U'9') || c == U'.'))
            return false;
        ascii += static_cast<char>(c);
    }
    return std::strtod(ascii.c_str(), nullptr) > 0;
}

enum class Kind { Open, Close, SelfClosing, Unknown, Bad };

struct Tag {
    Kind kind = Kind::Unknown;
    std::u32string name;  // b, i, color, size, quad, link, a
    std::string problem;  // for Kind::Bad
    std::string link;     // an <a href=…>'s address
};

// Takes the content without its angle brackets. A known tag with an unusable value becomes Bad, so
// the message can say what to write; anything that matches no form, such as "B" or "color" without
// '=', falls through to the end as Unknown.
Tag Classify(std::u32string_view content) {
    Tag tag;
    auto open = [&](std::u32string_view name) {
        tag.kind = Kind::Open;
        tag.name = name;
        return tag;
    };
    auto bad = [&](std::u32string_view name, std::string problem) {
        tag.kind = Kind::Bad;
        tag.name = name;
        tag.problem = std::move(problem);
        return tag;
    };
    if (content == U"b" || content == U"i")
        return open(content);
    for (std::u32string_view name : {U"b", U"i", U"color", U"size", U"link", U"a"}) {
        // The exact length is required, so "/b" (2 = 1 + 1) closes and "/b " doesn't. Testing it
        // first also guarantees that content[0] exists.
        if (content.size() == name.size() + 1 && content[0] == U'/' && content.substr(1) == name) {
            tag.kind = Kind::Close;
            tag.name = name;
            return tag;
        }
    }
    if (StartsWith(content, U"color="))
        return IsColor(content.substr(6))
                   ? open(U"color")
                   : bad(U"color", "is not a colour: write #rrggbb or a colour's name");
    if (StartsWith(content, U"size="))
        return IsPositiveNumber(content.substr(5))
                   ? open(U"size")
                   : bad(U"size", "is not a size: write a number above 0");
    // Accepts "quad/" and "quad size=20/" but not "quadx/". The attributes are not examined, and
    // the size test must come before content[4] is read.
    if (StartsWith(content, U"quad") && content.size() >= 5 && content.back() == U'/' &&
        (content[4] == U' ' || content[4] == U'/')) {
        tag.kind = Kind::SelfClosing;
        tag.name = U"quad";
        return tag;
    }
    if (StartsWith(content, U"link=")) {
        if (Unquote(content.substr(5)).empty())
            return bad(U"link", "has no id: write <link=\"id\">");
        return open(U"link");
    }
    if (StartsWith(content, U"a href=")) {
        // Tested before unquoting, so <a href=""> still counts as open, with an empty link;
        // IsAllowedLink then refuses that address in CheckMarkup.
        std::u32string_view address = content.substr(7);
        if (address.empty())
            return bad(U"a", "has no address: write <a href=https://…>");
        tag = open(U"a");
        tag.link = ui::EncodeUtf8(Unquote(address));
        return tag;
    }
    return tag;
}

bool IsLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// Skips one leading slash and asks for a letter next: "/x" qualifies, while "3", "/" and " b"
// don't and stay unreported.
bool LooksLikeTag(std::u32string_view content) {
    if (!content.empty() && content[0] == U'/')
        content.remove_prefix(1);
    return !content.empty() && IsLetter(content[0]);
}

std::string Named(std::u32string_view name) {
    return std::string("<").append(ui::EncodeUtf8(name)).append(">");
}

}  // namespace

bool IsAllowedLink(std::string_view address) {
    if (address.starts_with("https://")) {
        std::string_view rest = address.substr(8);
        const size_t end = rest.find_first_of("/?#");
        std::string_view host = rest.substr(0, end);
        return !host.empty() && host.find_first_of(" \t\"'<>\\@") == std::string_view::npos;
    }
    if (address.starts_with("mailto:")) {
        std::string_view rest = address.substr(7);
        const size_t at = rest.find('@');
        // Something must stand on both sides of the first '@': in "a@" it is at 1 and 1 + 1 < 2 is
        // false, while "a@b" passes.
        return at != std::string_view::npos && at > 0 && at + 1 < rest.size() &&
               rest.find_first_of(" \t\"'<>\\") == std::string_view::npos;
    }
    return false;
}

std::vector<TextIssue> CheckMarkup(std::string_view text, const MarkupLimits& limits) {
    std::vector<TextIssue> issues;
    // Comes before decoding, so an oversized text costs no more than this test and has this as its
    // only finding.
    if (text.size() > limits.maxBytes) {
        issues.push_back({1, 1, true,
                          "the text is " + std::to_string(text.size()) + " bytes, over " +
                              std::to_string(limits.maxBytes) + ": shorten it"});
        return issues;
    }
    if (!ui::IsValidUtf8(text))
        issues.push_back({1, 1, true, "the text is not valid UTF-8: save it as UTF-8"});
    // Invalid UTF-8 doesn't end the check: the decoded result is still scanned. Working on code
    // points rather than bytes is what makes the columns count code points.
    const std::u32string chars = ui::DecodeUtf8(text);
    struct Open {
        std::u32string name;
        int line, column;
    };
    std::vector<Open> open;
    int line = 1, column = 1;
    // Drops findings once the list is full. The loop below stops at the same limit, so tags still
    // open by then are not reported either.
    auto add = [&](int l, int c, bool error, std::string what) {
        if (issues.size() < limits.maxIssues)
            issues.push_back({l, c, error, std::move(what)});
    };
    for (size_t i = 0; i < chars.size() && issues.size() < limits.maxIssues; ++i) {
        if (chars[i] == U'\n') {
            ++line;
            column = 1;
            continue;
        }
        if (chars[i] != U'<') {
            ++column;
            continue;
        }
        // The labels take the first '>' with no '<' before it, within their tag length.
        const size_t end = std::min(chars.size(), i + ui::TextGenerator::kMaxTagLength);
        // Stopping at a second '<' lets "a < <b>" still find its <b>. Stopping at a newline means
        // a tag never spans lines, so skipping over one can't miss a line count.
        size_t close = i + 1;
        while (close < end && chars[close] != U'>' && chars[close] != U'<' && chars[close] != U'\n')
            ++close;
        if (close >= end || chars[close] != U'>') {
            // Steps over the '<' alone; the characters behind it are then looked at one by one.
            ++column;
            continue;
        }
        const std::u32string_view content(chars.data() + i + 1, close - i - 1);
        const Tag tag = Classify(content);
        const int tagColumn = column;
        switch (tag.kind) {
            case Kind::Open:
                // With the default limit the 33rd tag open at once ends the whole check, and the
                // 32 before it are not reported as unclosed.
                if (open.size() >= limits.maxDepth) {
                    add(line, tagColumn, true,
                        "more than " + std::to_string(limits.maxDepth) + " tags open at once");
                    return issues;
                }
                // Pushed even when the address below is refused, so that the matching </a> is not
                // a second finding.
                open.push_back({tag.name, line, tagColumn});
                if (tag.name == U"a" && !IsAllowedLink(tag.link))
                    add(line, tagColumn, true,
                        "the link '" + tag.link +
                            "' is neither https:// nor mailto:, which the app opens: give its "
                            "https:// address");
                break;
            case Kind::Close:
                if (open.empty()) {
                    add(line, tagColumn, true,
                        "</" + ui::EncodeUtf8(tag.name) + "> closes nothing: remove it or open " +
                            Named(tag.name) + " before it");
                } else if (open.back().name != tag.name) {
                    add(line, tagColumn, true,
                        "</" + ui::EncodeUtf8(tag.name) + "> comes while " +
                            Named(open.back().name) + " of " + std::to_string(open.back().line) +
                            ":" + std::to_string(open.back().column) +
                            " is open: close tags in the reverse order of opening");
                    // Take it as closing the nearest matching tag, so one slip is one finding.
                    auto it = std::find_if(open.rbegin(), open.rend(),
                                           [&](const Open& o) { return o.name == tag.name; });
                    // base() of a reverse iterator points one past its element, hence the extra
                    // step. For <b><i></b></i> the stack is b, i; </b> is reported and removes b,
                    // and </i> then matches. With no match the stack stays as it is.
                    if (it != open.rend())
                        open.erase(std::next(it).base());
                } else {
                    open.pop_back();
                }
                break;
            case Kind::SelfClosing:
                break;
            case Kind::Bad:
                add(line, tagColumn, true,
                    Named(tag.name) + " " + tag.problem + "; as it is, the tag shows as text");
                // Its closing tag is then no second finding.
                if (open.size() < limits.maxDepth)
                    open.push_back({tag.name, line, tagColumn});
                break;
            case Kind::Unknown:
                // Only what reads as a tag: "<blink>", "</x>", not "< b and c >".
                if (!LooksLikeTag(content))
                    break;
                add(line, tagColumn, false,
                    "<" + ui::EncodeUtf8(content) +
                        "> is not a tag the labels know and shows as text: if it is meant as one, "
                        "use <b>, <i>, <color=…>, <size=…> or <a href=…>");
                break;
        }
        // Counts the whole tag with both brackets: <b> at column 1 has close - i = 2, adds 3 and
        // leaves column 4. The loop's own ++i then steps past the '>'.
        column += static_cast<int>(close - i + 1);
        i = close;
    }
    // Runs from the outermost tag inwards and points at each opening tag, since the place where
    // the closing one belongs isn't known.
    for (const Open& o : open)
        add(o.line, o.column, true,
            Named(o.name) + " is never closed: add </" + ui::EncodeUtf8(o.name) + ">");
    return issues;
}

}  // namespace publish

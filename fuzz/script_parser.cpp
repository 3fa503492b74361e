// The script parser on arbitrary text, with every command of the app registered. Each parsed line
// must be a known command taken from the line its number names.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/script/Script.h"

namespace {

// Carriage returns are cut too, so a CRLF text split at newlines compares like an LF one. The
// result is a view into the same characters, and is empty for a blank line.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Line n of the text is at index n - 1. Blank lines are kept for that reason, and a final newline
// adds an empty last line: "a\n" gives "a" and "". The views point into the caller's text.
std::vector<std::string_view> SourceLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const size_t newline = text.find('\n');
        lines.push_back(text.substr(0, newline));
        if (newline == std::string_view::npos)
            break;
        text.remove_prefix(newline + 1);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::AsText(data, size);
    const engine::ScriptParseResult result = engine::ParseScript(text);
    if (!result.ok) {
        fuzz::Check(result.error.starts_with("script line "), "an error names its line");
        fuzz::Check(result.lines.empty(), "a failed parse keeps no line");
        return 0;
    }
    // Measured before the byte order mark is removed, so the mark's three bytes count towards the
    // limit.
    fuzz::Check(text.size() <= engine::kMaxScriptBytes, "a parsed script is within its size");
    // A byte order mark is no part of the first line.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::vector<std::string_view> source = SourceLines(text);
    for (std::string_view line : source)
        fuzz::Check(line.size() <= engine::kMaxScriptLineBytes,
                    "a parsed line is within its length");
    int previous = 0;
    for (const engine::ScriptLine& line : result.lines) {
        // Starting from 0, this makes numbers begin at 1 and lets a line give at most one command.
        // Together with the upper bound below, it keeps the index into source in range.
        fuzz::Check(line.number > previous, "lines keep their order");
        previous = line.number;
        fuzz::Check(line.number <= static_cast<int>(source.size()), "a line number is in the text");
        fuzz::Check(engine::ScriptCommands::IsKnown(line.command), "every command is known");
        const std::string_view written = Trim(source[static_cast<size_t>(line.number - 1)]);
        // The gap between the two parts isn't compared. Empty arguments pass, since every string
        // ends with an empty one.
        fuzz::Check(written.starts_with(line.command) && written.ends_with(line.rest),
                    "command and arguments come from their line");
        fuzz::Check(Trim(line.rest) == line.rest, "arguments are trimmed");
        fuzz::Check(!written.starts_with('#'), "comments are no commands");
    }
    // Every line that holds something other than a comment was parsed.
    size_t commands = 0;
    for (std::string_view raw : source) {
        const std::string_view written = Trim(raw);
        // Adds 0 or 1. As the parsed lines come from distinct source lines, equal counts mean that
        // none was left out.
        commands += !written.empty() && !written.starts_with('#');
    }
    fuzz::Check(commands == result.lines.size(), "no command line is skipped");
    return 0;
}

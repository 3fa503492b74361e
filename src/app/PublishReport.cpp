/*
 * Gathers findings in the order they are reported and turns them into counts and a printable text.
 * The counts are worked out from the list on each call, so there is no separate tally to keep in
 * step with it.
 */
#include "app/PublishReport.h"

#include <algorithm>

namespace publish {

void Report::Error(std::string where, std::string what) {
    m_findings.push_back({Severity::Error, std::move(where), std::move(what)});
}

void Report::Warning(std::string where, std::string what) {
    m_findings.push_back({Severity::Warning, std::move(where), std::move(what)});
}

bool Report::HasErrors() const {
    return ErrorCount() > 0;
}

int Report::ErrorCount() const {
    return static_cast<int>(std::count_if(m_findings.begin(), m_findings.end(),
                                          [](auto& f) { return f.severity == Severity::Error; }));
}

int Report::WarningCount() const {
    // Whatever isn't an error counts here, so a further severity would be added to the warnings.
    return static_cast<int>(m_findings.size()) - ErrorCount();
}

std::string Report::Text() const {
    std::string text;
    for (const Finding& f : m_findings) {
        text += f.where + ": " + (f.severity == Severity::Error ? "error" : "warning") + ": " +
                f.what + "\n";
    }
    const int errors = ErrorCount(), warnings = WarningCount();
    // Adds the plural "s" for all numbers but 1: "0 errors", "1 error", "2 errors".
    auto count = [](int n, const char* one) {
        return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    text += count(errors, "error") + ", " + count(warnings, "warning") + "\n";
    return text;
}

}  // namespace publish

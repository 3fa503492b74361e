#pragma once

// What `publish check` found: every problem of a showcase at once, one line each, with where it
// is (`file:line:col`, or a file and the field's path) and what to do.

#include <string>
#include <vector>

namespace publish {

enum class Severity { Error, Warning };

struct Finding {
    Severity severity = Severity::Error;
    std::string where;
    std::string what;
};

class Report {
public:
    void Error(std::string where, std::string what);
    void Warning(std::string where, std::string what);

    const std::vector<Finding>& Findings() const { return m_findings; }
    bool HasErrors() const;
    int ErrorCount() const;
    int WarningCount() const;
    // "<where>: error: <what>" a line each, then a summary line.
    std::string Text() const;

private:
    std::vector<Finding> m_findings;
};

}  // namespace publish

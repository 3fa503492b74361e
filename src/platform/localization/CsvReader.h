#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace localization {

struct CsvRow {
    int line = 0;  // where the row starts in the file, from 1
    std::vector<std::string> fields;
};

struct CsvResult {
    bool ok = true;
    std::string error;  // names the line
    std::vector<CsvRow> rows;
};

// Reads comma-separated values: fields in double quotes may hold commas, line breaks and doubled
// quotes; line ends may be LF or CRLF; a leading byte-order mark is skipped; blank lines are
// dropped. A quote that is never closed, or one inside an unquoted field, is an error.
CsvResult ReadCsv(std::string_view text);

}  // namespace localization

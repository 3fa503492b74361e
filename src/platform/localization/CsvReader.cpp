/*
 * Splits CSV text into rows of fields in a single forward pass with one index and one line
 * counter. The outer loop makes a row per turn, the inner loop a field per turn, and a field is
 * read as quoted or plain by its first character. The first error ends the read with ok set to
 * false; rows finished before it stay in the result, so callers check ok first.
 */
#include "platform/localization/CsvReader.h"

namespace localization {

CsvResult ReadCsv(std::string_view text) {
    CsvResult result;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        CsvRow row;
        row.line = line;
        std::string field;
        bool rowDone = false;
        while (!rowDone) {
            field.clear();
            if (i < text.size() && text[i] == '"') {
                // Remembered because the counter moves on through a multi-line field, while the
                // error should point at the opening quote.
                int quoteLine = line;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    char c = text[i];
                    if (c == '"') {
                        // A doubled quote stands for one quote character, so "a""b" in quotes
                        // reads as a"b; a single one closes the field.
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field.push_back('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Line breaks inside quotes count too, or the line numbers of later rows would
                    // fall behind the file.
                    if (c == '\n')
                        ++line;
                    field.push_back(c);
                    ++i;
                }
                if (!closed) {
                    result.ok = false;
                    result.error =
                        "line " + std::to_string(quoteLine) + ": a quoted field is never closed";
                    return result;
                }
                // Only a separator or the line's end may follow the closing quote.
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    result.ok = false;
                    result.error = "line " + std::to_string(line) + ": text after a closing quote";
                    return result;
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    if (text[i] == '"') {
                        result.ok = false;
                        result.error = "line " + std::to_string(line) +
                                       ": a quote inside a field that doesn't start with one";
                        return result;
                    }
                    field.push_back(text[i++]);
                }
            }
            row.fields.push_back(field);
            // Going round again after a comma yields a field even when nothing follows, so "a,"
            // gives two fields, the second empty.
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            // CR and LF are consumed separately, so CRLF ends one row and counts as one line.
            if (i < text.size() && text[i] == '\r')
                ++i;
            if (i < text.size() && text[i] == '\n') {
                ++i;
                ++line;
            }
            rowDone = true;
        }
        // An empty line parses as one empty field and is dropped, whereas "," has two empty fields
        // and is kept.
        bool blank = row.fields.size() == 1 && row.fields[0].empty();
        if (!blank)
            result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace localization

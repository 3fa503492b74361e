#pragma once

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace fuzz {

// The deepest nesting the JSON parser meets in a text it accepts, counted as it parses: a parsed
// document can't tell, since a repeated key keeps only its last value. -1 for a text it refuses.
inline int ParsedDepth(std::string_view text) {
    struct Counter : nlohmann::json_sax<nlohmann::json> {
        int depth = 0;
        int deepest = 0;
        bool Open() {
            deepest = std::max(deepest, ++depth);
            return true;
        }
        bool Close() {
            --depth;
            return true;
        }
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return Open(); }
        bool key(string_t&) override { return true; }
        bool end_object() override { return Close(); }
        bool start_array(std::size_t) override { return Open(); }
        bool end_array() override { return Close(); }
        bool parse_error(std::size_t, const std::string&,
                         const nlohmann::detail::exception&) override {
            return false;
        }
    } counter;
    if (!nlohmann::json::sax_parse(text, &counter))
        return -1;
    return counter.deepest;
}

// The deepest nesting of brackets outside strings over the whole text, past NUL bytes too, as a
// limit on the bytes must count it: a NUL ends the parser's input, so past one only a count like
// this can tell. Kept apart from the app's own scan, which it judges. A closing bracket with
// nothing open is passed over.
inline int ScannedDepth(std::string_view text) {
    enum class At { Outside, InString, AfterBackslash } at = At::Outside;
    int depth = 0;
    int deepest = 0;
    for (const char c : text) {
        switch (at) {
            case At::AfterBackslash:
                at = At::InString;
                break;
            case At::InString:
                if (c == '\\')
                    at = At::AfterBackslash;
                else if (c == '"')
                    at = At::Outside;
                break;
            case At::Outside:
                if (c == '"')
                    at = At::InString;
                else if (c == '[' || c == '{')
                    deepest = std::max(deepest, ++depth);
                else if ((c == ']' || c == '}') && depth > 0)
                    --depth;
                break;
        }
    }
    return deepest;
}

}  // namespace fuzz

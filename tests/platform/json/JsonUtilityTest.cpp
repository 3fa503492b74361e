/*
 * Checks how JSON text is laid over an object that already has values. FromJsonOverwrite takes the
 * fields from the object's Reflect, changes those the text supplies with a usable value and
 * reports the rest by name. Text that breaks a limit or isn't one JSON object must leave the
 * record as it was. The cases are tables, and each starts from a fresh Record, so any stray change
 * shows against the defaults.
 */
#include "platform/json/JsonUtility.h"

#include <gtest/gtest.h>

namespace {

// No default is the zero value of its type except flag's, so a field that was reset instead of
// left alone would be noticed.
struct Record {
    std::string text = "t";
    std::string other = "o";
    bool flag = false;
    int count = 1;
    float ratio = 0.5f;
    std::vector<int> list{1};

    // The order of these calls is the order in which the tests expect unusable fields to be
    // reported.
    void Reflect(engine::FieldVisitor& v) {
        v.Field("text", text);
        v.Field("other", other);
        v.Field("flag", flag);
        v.Field("count", count);
        v.Field("ratio", ratio);
        v.Field("list", list);
    }
    // Compares all members, so a case also fails when a field it doesn't mention has changed.
    friend bool operator==(const Record&, const Record&) = default;
};

TEST(JsonUtility, OverwritesOnlyTheFieldsTheDocumentNamesWithValuesOfTheirKind) {
    // Builds an expected record from the defaults, so a case states only what differs.
    auto with = [](std::function<void(Record&)> change) {
        Record r;
        change(r);
        return r;
    };
    struct Case {
        const char* text;
        bool ok;
        Record expected;
    };
    // Empty text counts as nothing to apply and succeeds, but text of spaces fails. 99999999999 is
    // beyond a 32-bit int and 1e300 beyond a float; both leave the field at its default instead of
    // being cut or turned into infinity. The list keeps its value even when given an array.
    const Case cases[] = {
        {"", true, Record{}},
        {"{}", true, Record{}},
        {R"({"text": "new"})", true, with([](Record& r) { r.text = "new"; })},
        {R"({"text": "ключ", "unknown": 1})", true, with([](Record& r) { r.text = "ключ"; })},
        {R"({"flag": true, "count": 7, "ratio": 2.5})", true, with([](Record& r) {
             r.flag = true;
             r.count = 7;
             r.ratio = 2.5f;
         })},
        // A value of the wrong kind leaves its field.
        {R"({"text": 5, "other": null, "flag": "yes", "count": 1.5, "ratio": "x"})", true,
         Record{}},
        {R"({"count": 99999999999})", true, Record{}},
        {R"({"count": -3})", true, with([](Record& r) { r.count = -3; })},
        {R"({"ratio": 1e300})", true, Record{}},
        {R"({"list": [4, 5]})", true, Record{}},
        // Not one JSON object: nothing changes.
        {R"([{"text": "new"}])", false, Record{}},
        {R"("text")", false, Record{}},
        {"null", false, Record{}},
        {R"({"text": "new")", false, Record{}},
        {"   ", false, Record{}},
        {R"({"text": "new"} trailing)", false, Record{}},
        {"{\"text\": \"\xff\"}", false, Record{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Record record;
        auto result = engine::JsonUtility::FromJsonOverwrite(c.text, record);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.error.empty(), c.ok);
        EXPECT_TRUE(record == c.expected);
    }
}

TEST(JsonUtility, TheErrorNamesWhatCameInsteadButNeverQuotesTheText) {
    Record record;
    auto result = engine::JsonUtility::FromJsonOverwrite(R"(["secret-value"])", record);
    EXPECT_EQ(result.error, "a JSON array, not an object");
    EXPECT_EQ(result.error.find("secret-value"), std::string::npos);
}

// What couldn't be used is reported by field name, in field order, once per field.
TEST(JsonUtility, NamesTheFieldsItCouldNotUse) {
    using Names = std::vector<std::string>;
    // "othr" lacks one letter and "ratios" has one too many, so both are matched. "txet" differs
    // from "text" in two places and "cnt" lacks two letters of "count", so neither is. The list
    // field isn't reported even for a value of the wrong kind.
    const struct {
        const char* text;
        Names wrongKind;
        Names misspelt;
    } cases[] = {
        {R"({"text": "new", "flag": true, "count": 2, "ratio": 1})", {}, {}},
        {R"({"text": 5, "other": null, "flag": "yes", "count": 1.5, "ratio": "x"})",
         {"text", "other", "flag", "count", "ratio"},
         {}},
        {R"({"count": 99999999999, "ratio": 1e300})", {"count", "ratio"}, {}},
        // A key off by a letter or by case, and only where the exact key is missing.
        {R"({"Text": "a", "othr": "b", "ratios": 2, "FLAG": true})",
         {},
         {"text", "other", "flag", "ratio"}},
        {R"({"text": "a", "Text": "b"})", {}, {}},
        // Short names allow one slip, and the same stray key counts once per field.
        {R"({"txet": "a", "cnt": 1, "unrelated": "c"})", {}, {}},
        {R"({"list": "not a list"})", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Record record;
        auto result = engine::JsonUtility::FromJsonOverwrite(c.text, record);
        // Unusable or misspelt fields don't make the call fail; they are only listed.
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.wrongKindFields, c.wrongKind);
        EXPECT_EQ(result.misspeltFields, c.misspelt);
    }
}

TEST(JsonUtility, TextsOverTheLimitsChangeNothing) {
    const std::string object = R"({"text": "new"})";
    // The limits are size, then depth, and a size of 0 sets no bound. The object is 15 bytes long,
    // hence the 14 in the second message. In the default case 64 brackets within the outer brace
    // make 65 levels.
    const struct {
        const char* name;
        std::string text;
        engine::JsonLimits limits;
        const char* error;  // empty: applies
    } cases[] = {
        {"at the size limit", object, {object.size(), 64}, ""},
        {"over the size limit", object, {object.size() - 1, 64}, "larger than 14 bytes"},
        {"at the depth limit", R"({"text": "new", "x": [[{}]]})", {0, 4}, ""},
        {"over the depth limit",
         R"({"text": "new", "x": [[{"y": []}]]})",
         {0, 4},
         "nested deeper than 4 levels"},
        {"brackets inside texts don't count", R"({"text": "new", "x": "[[[[\"{{{{"})", {0, 1}, ""},
        {"the default depth",
         "{\"text\": \"new\", \"x\": " + std::string(64, '[') + std::string(64, ']') + "}",
         {},
         "nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Record record;
        auto result = engine::JsonUtility::FromJsonOverwrite(c.text, record, c.limits);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.ok, *c.error == '\0');
        // A refused text leaves the default "t", although each of them supplies a new value for
        // this field.
        EXPECT_EQ(record.text, result.ok ? "new" : "t");
    }
}

TEST(JsonUtility, NestingDepthSkipsStringsAndToleratesBrokenText) {
    // In the case with the escaped backslash, the quote after it does end the string, so the
    // brackets that follow count and the depth is 3. Closing brackets with nothing open don't take
    // the count below zero, so the single "[" after them still gives 1.
    const struct {
        std::string text;
        int depth;  // the deepest nesting
    } cases[] = {
        {"", 0},
        {"{}", 1},
        {R"([{"a": [1, {"b": []}]}, []])", 5},
        {R"(["]]]]", "[[[[", "\"[[[["])", 1},
        {R"(["\\", [[]]])", 3},
        {std::string(100000, '['), 100000},
        {"]]]]}}}}[", 1},
        {R"("unterminated [[[[)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Together with the check below this pins the depth exactly: a depth of 5 is not deeper
        // than 5 but is deeper than 4.
        EXPECT_FALSE(engine::JsonUtility::NestsDeeperThan(c.text, c.depth));
        if (c.depth > 0) {
            EXPECT_TRUE(engine::JsonUtility::NestsDeeperThan(c.text, c.depth - 1));
        }
    }
}

}  // namespace

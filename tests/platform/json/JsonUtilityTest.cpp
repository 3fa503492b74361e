#include "platform/json/JsonUtility.h"

#include <gtest/gtest.h>

namespace {

struct Record {
    std::string text = "t";
    std::string other = "o";
    bool flag = false;
    int count = 1;
    float ratio = 0.5f;
    std::vector<int> list{1};

    void Reflect(engine::FieldVisitor& v) {
        v.Field("text", text);
        v.Field("other", other);
        v.Field("flag", flag);
        v.Field("count", count);
        v.Field("ratio", ratio);
        v.Field("list", list);
    }
    friend bool operator==(const Record&, const Record&) = default;
};

TEST(JsonUtility, OverwritesOnlyTheFieldsTheDocumentNamesWithValuesOfTheirKind) {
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

}  // namespace

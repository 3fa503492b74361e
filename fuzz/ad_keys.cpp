// The JSON overwrite of a record on arbitrary text: the ad-key model the app downloads, and a
// record with every kind of field the overwrite reads. Each field must end as the overwrite
// promises, checked against a parse of its own.

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzSupport.h"
#include "ads/AdmobKeysConfigModel.h"
#include "platform/json/JsonUtility.h"

namespace {

using nlohmann::json;

struct Record {
    std::string text = "keep";
    bool flag = true;
    int whole = 7;
    float decimal = 0.5f;
    engine::Vec2 point{1, 2};  // never read

    void Reflect(engine::FieldVisitor& v) {
        v.Field("text", text);
        v.Field("flag", flag);
        v.Field("whole", whole);
        v.Field("decimal", decimal);
        v.Field("point", point);
    }
};

const json* Member(const json& document, const char* name) {
    if (!document.is_object())
        return nullptr;
    auto it = document.find(name);
    return it == document.end() ? nullptr : &*it;
}

std::string ExpectedText(const json& document, const char* name, const std::string& before) {
    const json* v = Member(document, name);
    return v && v->is_string() ? v->get<std::string>() : before;
}

void CheckModel(std::string_view text, bool applied, const json& document) {
    AdmobKeysConfigModel before;
    before.Version = "v";
    before.AppId = "app";
    before.BannerId = "banner";
    before.InterstitialAdId = "interstitial";
    before.RewardedAdId = "rewarded";
    before.NativeAdId = "native";
    AdmobKeysConfigModel model = before;
    auto result = engine::JsonUtility::FromJsonOverwrite(text, model);
    fuzz::Check(result.ok == applied,
                "the model's overwrite applies exactly when the record's does");
    if (!applied) {
        fuzz::Check(model == before, "a failed overwrite changes nothing");
        return;
    }
    AdmobKeysConfigModel expected;
    expected.Version = ExpectedText(document, "Version", before.Version);
    expected.AppId = ExpectedText(document, "AppId", before.AppId);
    expected.BannerId = ExpectedText(document, "BannerId", before.BannerId);
    expected.InterstitialAdId = ExpectedText(document, "InterstitialAdId", before.InterstitialAdId);
    expected.RewardedAdId = ExpectedText(document, "RewardedAdId", before.RewardedAdId);
    expected.NativeAdId = ExpectedText(document, "NativeAdId", before.NativeAdId);
    fuzz::Check(model == expected, "each key field takes the document's text or keeps its own");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    const json document = json::parse(text, nullptr, false);
    const bool applies = text.empty() || (!document.is_discarded() && document.is_object());

    Record record;
    const Record before = record;
    auto result = engine::JsonUtility::FromJsonOverwrite(text, record);
    fuzz::Check(result.ok == applies,
                "the overwrite applies exactly to one JSON object or nothing");
    fuzz::Check(result.ok || !result.error.empty(), "a failed overwrite says why");

    if (result.ok && !text.empty()) {
        fuzz::Check(record.text == ExpectedText(document, "text", before.text), "text field");
        const json* flag = Member(document, "flag");
        fuzz::Check(record.flag == (flag && flag->is_boolean() ? flag->get<bool>() : before.flag),
                    "bool field");
        int whole = before.whole;
        if (const json* v = Member(document, "whole"); v && v->is_number_integer()) {
            if (v->is_number_unsigned()) {
                if (v->get<std::uint64_t>() <= std::numeric_limits<int>::max())
                    whole = static_cast<int>(v->get<std::uint64_t>());
            } else if (v->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                       v->get<std::int64_t>() <= std::numeric_limits<int>::max()) {
                whole = static_cast<int>(v->get<std::int64_t>());
            }
        }
        fuzz::Check(record.whole == whole, "whole field takes only a whole number that fits");
        float decimal = before.decimal;
        if (const json* v = Member(document, "decimal"); v && v->is_number()) {
            const auto f = static_cast<float>(v->get<double>());
            if (std::isfinite(f))
                decimal = f;
        }
        fuzz::Check(std::isfinite(record.decimal), "a decimal field stays finite");
        fuzz::Check(record.decimal == decimal, "decimal field takes only a finite number");
    } else {
        fuzz::Check(record.text == before.text && record.flag == before.flag &&
                        record.whole == before.whole && record.decimal == before.decimal,
                    "a failed or empty overwrite changes nothing");
    }
    fuzz::Check(record.point == before.point, "fields of other kinds are left alone");

    CheckModel(text, applies, document);
    return 0;
}

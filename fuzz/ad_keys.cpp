// The JSON overwrite of a record on arbitrary text: the ad-key model the app downloads, under the
// loader's size and depth limits, and a record with every kind of field the overwrite reads,
// under small limits that inputs reach. Each field must end as the overwrite promises, checked
// against a parse of its own; fields it couldn't use are named, and only those.

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "JsonDepth.h"
#include "ads/AdmobKeysConfigModel.h"
#include "ads/AdmobKeysLoader.h"
#include "platform/json/JsonUtility.h"

namespace {

using nlohmann::json;

// The defaults are neither empty, false nor zero, so a field that was reset instead of kept shows
// up as a change.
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
        // Offered to the overwrite like the others, so that it meets a field of a kind it must
        // leave alone.
        v.Field("point", point);
    }
};

// Returns a pointer into `document`, valid only while that lives. Null means the key is absent or
// the document is no object, a discarded parse included. A key whose value is JSON null still
// gives a pointer, and so counts as present with the wrong kind.
const json* Member(const json& document, const char* name) {
    if (!document.is_object())
        return nullptr;
    auto it = document.find(name);
    return it == document.end() ? nullptr : &*it;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Every field named as unusable is one the document has with the wrong kind, or one it lacks;
// every field of the wrong kind is named.
void CheckNamed(const engine::OverwriteResult& result, const json& document,
                const std::vector<std::pair<std::string, bool (*)(const json&)>>& fields) {
    for (const auto& [name, rightKind] : fields) {
        const json* v = Member(document, name.c_str());
        // The equality checks both directions: {"flag": 1} must name flag, while {"flag": true}
        // and {} must not.
        fuzz::Check(Has(result.wrongKindFields, name) == (v && !rightKind(*v)),
                    "exactly the fields of the wrong kind are named");
        // Checked one way only: a field the document lacks may be called misspelt or not.
        fuzz::Check(!Has(result.misspeltFields, name) || !v,
                    "a field the document names is never called misspelt");
    }
}

// A missing key and a value that isn't a string both leave the old text; an empty string is a
// string and replaces it.
std::string ExpectedText(const json& document, const char* name, const std::string& before) {
    const json* v = Member(document, name);
    return v && v->is_string() ? v->get<std::string>() : before;
}

// Works out from the text alone whether the overwrite should apply, then holds the real result
// against that. The document must be the parse of this same text.
void CheckModel(std::string_view text, bool parsedObject, const json& document) {
    const int maxDepth = AdmobKeysLoader::kMaxDocumentDepth;
    // With a NUL byte the depth is counted over all the bytes, those after it included; otherwise
    // the parser's own count decides.
    const bool tooDeep = text.find('\0') != std::string_view::npos
                             ? fuzz::ScannedDepth(text) > maxDepth
                             : parsedObject && fuzz::ParsedDepth(text) > maxDepth;
    const bool applied =
        text.empty() ||
        (parsedObject && text.size() <= AdmobKeysLoader::kMaxDocumentBytes && !tooDeep);
    // Each field starts with a different value, so a key written to the wrong field is noticed.
    AdmobKeysConfigModel before;
    before.Version = "v";
    before.AppId = "app";
    before.BannerId = "banner";
    before.InterstitialAdId = "interstitial";
    before.RewardedAdId = "rewarded";
    before.NativeAdId = "native";
    AdmobKeysConfigModel model = before;
    auto result = engine::JsonUtility::FromJsonOverwrite(
        text, model, {AdmobKeysLoader::kMaxDocumentBytes, AdmobKeysLoader::kMaxDocumentDepth});
    fuzz::Check(result.ok == applied,
                "the key document applies exactly when it is one object within the limits");
    if (!applied) {
        fuzz::Check(model == before, "a failed overwrite changes nothing");
        return;
    }
    // Empty text comes through here too: its document is a discarded parse, so each expected value
    // falls back to the one before.
    AdmobKeysConfigModel expected;
    expected.Version = ExpectedText(document, "Version", before.Version);
    expected.AppId = ExpectedText(document, "AppId", before.AppId);
    expected.BannerId = ExpectedText(document, "BannerId", before.BannerId);
    expected.InterstitialAdId = ExpectedText(document, "InterstitialAdId", before.InterstitialAdId);
    expected.RewardedAdId = ExpectedText(document, "RewardedAdId", before.RewardedAdId);
    expected.NativeAdId = ExpectedText(document, "NativeAdId", before.NativeAdId);
    fuzz::Check(model == expected, "each key field takes the document's text or keeps its own");
    if (!text.empty()) {
        // The plus turns the lambda into a plain function pointer, the type CheckNamed's table
        // holds.
        auto isString = +[](const json& v) { return v.is_string(); };
        CheckNamed(result, document,
                   {{"Version", isString},
                    {"AppId", isString},
                    {"BannerId", isString},
                    {"InterstitialAdId", isString},
                    {"RewardedAdId", isString},
                    {"NativeAdId", isString}});
    }
}

// Small enough that inputs reach them.
constexpr engine::JsonLimits kRecordLimits{512, 4};

}  // namespace

// Predicts the outcome from a separate parse, runs the overwrite on the record and compares the
// result, the error, the nesting scan and each field. Then the same text goes through the key
// model.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    // The false turns exceptions off: malformed text gives a discarded value, which the checks
    // below test for.
    const json document = json::parse(text, nullptr, false);
    const bool parsedObject = !document.is_discarded() && document.is_object();
    // The limit itself is allowed: 512 bytes pass, 513 don't.
    const bool tooLarge = text.size() > kRecordLimits.maxBytes;
    // The parser stops at a NUL byte, the depth limit doesn't: past one only a count of the bytes
    // can tell.
    const std::size_t nul = text.find('\0');
    const bool hasNul = nul != std::string_view::npos;
    const int scanned = fuzz::ScannedDepth(text);
    // Covers any valid JSON, not just objects, since the error for depth is expected for arrays
    // too. {"a": [[[[1]]]]} has one object and four arrays, depth 5, so it is over the limit of 4.
    const bool tooDeep =
        !document.is_discarded() && (hasNul ? scanned > kRecordLimits.maxDepth
                                            : fuzz::ParsedDepth(text) > kRecordLimits.maxDepth);
    const bool applies = text.empty() || (parsedObject && !tooLarge && !tooDeep);

    Record record;
    const Record before = record;
    auto result = engine::JsonUtility::FromJsonOverwrite(text, record, kRecordLimits);
    fuzz::Check(result.ok == applies,
                "the overwrite applies exactly to one JSON object within the limits, or nothing");
    fuzz::Check(result.ok || !result.error.empty(), "a failed overwrite says why");
    // The size error is expected even when the text is also malformed or too deep. The numbers in
    // both messages repeat kRecordLimits, so they must change with it.
    if (!text.empty() && tooLarge) {
        fuzz::Check(result.error == "larger than 512 bytes", "the size limit comes first");
    } else if (!text.empty() && tooDeep) {
        fuzz::Check(result.error == "nested deeper than 4 levels",
                    "valid JSON too deep is refused as such");
    }
    // This check and the next pin the scan to one exact depth: for a count of 3, the text must
    // nest deeper than 2 but not deeper than 3. A count of 0 skips the first, which would
    // otherwise ask about a limit of -1.
    fuzz::Check(scanned == 0 || engine::JsonUtility::NestsDeeperThan(text, scanned - 1),
                "the nesting scan never sees less than the count of the bytes");
    fuzz::Check(!engine::JsonUtility::NestsDeeperThan(text, scanned),
                "the nesting scan never sees more than the count of the bytes");
    if (!document.is_discarded()) {
        // Without a NUL, `nul` is npos and substr keeps the whole text. Refused texts are left out
        // because ParsedDepth gives -1 for them.
        fuzz::Check(fuzz::ScannedDepth(text.substr(0, nul)) == fuzz::ParsedDepth(text),
                    "the count of the bytes agrees with the parser on what the parser reads");
    }

    if (result.ok && !text.empty()) {
        fuzz::Check(record.text == ExpectedText(document, "text", before.text), "text field");
        const json* flag = Member(document, "flag");
        fuzz::Check(record.flag == (flag && flag->is_boolean() ? flag->get<bool>() : before.flag),
                    "bool field");
        int whole = before.whole;
        // A number written with a fraction, such as 7.0, is not an integer to the parser and
        // leaves the field as it was.
        if (const json* v = Member(document, "whole"); v && v->is_number_integer()) {
            // The parser stores non-negative integers as unsigned, so those are compared as
            // unsigned. Read as signed, 18446744073709551615 would turn into -1 and seem to fit.
            // 2147483648 is one too many for an int and keeps the 7.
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
            // Goes through double to float, so a value can be finite in the document and infinite
            // here: 1e39 does that and leaves 0.5 in place. Whole numbers count as well, so 2
            // gives 2.0.
            const auto f = static_cast<float>(v->get<double>());
            if (std::isfinite(f))
                decimal = f;
        }
        fuzz::Check(std::isfinite(record.decimal), "a decimal field stays finite");
        fuzz::Check(record.decimal == decimal, "decimal field takes only a finite number");
    } else {
        // Reached by a refused text and also by an empty one, for which the result is ok but there
        // is nothing to apply.
        fuzz::Check(record.text == before.text && record.flag == before.flag &&
                        record.whole == before.whole && record.decimal == before.decimal,
                    "a failed or empty overwrite changes nothing");
    }
    // Stands outside the branches because it holds whatever the outcome, even when the document
    // has a "point" key.
    fuzz::Check(record.point == before.point, "fields of other kinds are left alone");
    if (result.ok && !text.empty()) {
        CheckNamed(result, document,
                   {{"text", +[](const json& v) { return v.is_string(); }},
                    {"flag", +[](const json& v) { return v.is_boolean(); }},
                    {"whole",
                     +[](const json& v) {
                         // A whole number out of int's range counts as the wrong kind, so
                         // 3000000000 must be named as well as ignored. These bounds have to match
                         // those used for the expected value above.
                         if (!v.is_number_integer())
                             return false;
                         if (v.is_number_unsigned())
                             return v.get<std::uint64_t>() <= std::numeric_limits<int>::max();
                         return v.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                v.get<std::int64_t>() <= std::numeric_limits<int>::max();
                     }},
                    {"decimal", +[](const json& v) {
                         // The same cast as for the expected decimal, so a number that overflows
                         // float must be named too.
                         return v.is_number() && std::isfinite(static_cast<float>(v.get<double>()));
                     }}});
    }

    // Runs for every input, also one the record refused, because the model has limits of its own.
    CheckModel(text, parsedObject, document);
    return 0;
}

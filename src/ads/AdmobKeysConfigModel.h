#pragma once

#include <string>

#include "platform/engine/Fields.h"

// The primary ad network's keys: the app id and the four ad-unit ids. An absent value is empty.
class AdmobKeysConfigModel {
public:
    std::string Version;
    std::string AppId;
    std::string BannerId;
    std::string InterstitialAdId;
    std::string RewardedAdId;
    std::string NativeAdId;

    AdmobKeysConfigModel() = default;
    AdmobKeysConfigModel(const AdmobKeysConfigModel& other) = default;
    AdmobKeysConfigModel& operator=(const AdmobKeysConfigModel& other) = default;

    AdmobKeysConfigModel Clone() const { return AdmobKeysConfigModel(*this); }
    // The six fields in order, joined with single spaces.
    std::string ToString() const;

    friend bool operator==(const AdmobKeysConfigModel&, const AdmobKeysConfigModel&) = default;

    // The names are the ad-key document's keys as well as the scene's.
    void Reflect(engine::FieldVisitor& v) {
        v.Field("Version", Version);
        v.Field("AppId", AppId);
        v.Field("BannerId", BannerId);
        v.Field("InterstitialAdId", InterstitialAdId);
        v.Field("RewardedAdId", RewardedAdId);
        v.Field("NativeAdId", NativeAdId);
    }
};

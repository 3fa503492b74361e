#include "ads/AdmobKeysConfigModel.h"

#include <gtest/gtest.h>

namespace {

TEST(AdmobKeysConfigModel, ToStringJoinsTheSixFieldsInOrderWithEmptyOnesKept) {
    AdmobKeysConfigModel keys;
    keys.Version = "v2";
    keys.AppId = "app";
    keys.InterstitialAdId = "inter";
    keys.NativeAdId = "native";
    EXPECT_EQ(keys.ToString(), "v2 app  inter  native");
    EXPECT_EQ(AdmobKeysConfigModel().ToString(), "     ");
}

TEST(AdmobKeysConfigModel, CloneIsIndependentOfItsSource) {
    AdmobKeysConfigModel keys;
    keys.BannerId = "banner";
    AdmobKeysConfigModel copy = keys.Clone();
    copy.BannerId = "other";
    EXPECT_EQ(keys.BannerId, "banner");
    EXPECT_EQ(AdmobKeysConfigModel(keys), keys);
}

}  // namespace

/*
 * Fixes the text form of the ad-key record, which the loader's tests print on a mismatch, and
 * checks that Clone and the copy constructor both give independent records.
 */
#include "ads/AdmobKeysConfigModel.h"

#include <gtest/gtest.h>

namespace {

TEST(AdmobKeysConfigModel, ToStringJoinsTheSixFieldsInOrderWithEmptyOnesKept) {
    AdmobKeysConfigModel keys;
    keys.Version = "v2";
    keys.AppId = "app";
    keys.InterstitialAdId = "inter";
    keys.NativeAdId = "native";
    // BannerId and RewardedAdId are unset here, so each leaves two spaces in a row; with all six
    // fields empty, the five separators are what remains.
    EXPECT_EQ(keys.ToString(), "v2 app  inter  native");
    EXPECT_EQ(AdmobKeysConfigModel().ToString(), "     ");
}

// Every field its own value, so a field the copy drops or takes from another shows.
TEST(AdmobKeysConfigModel, CopiesHoldEveryFieldAndStayIndependentOfTheirSource) {
    AdmobKeysConfigModel keys;
    keys.Version = "v3";
    keys.AppId = "app";
    keys.BannerId = "banner";
    keys.InterstitialAdId = "inter";
    keys.RewardedAdId = "rewarded";
    keys.NativeAdId = "native";
    const std::string expected = "v3 app banner inter rewarded native";

    AdmobKeysConfigModel clone = keys.Clone();
    AdmobKeysConfigModel copy(keys);
    EXPECT_EQ(clone.ToString(), expected);
    EXPECT_EQ(copy.ToString(), expected);

    clone.BannerId = "other";
    copy.NativeAdId = "other";
    EXPECT_EQ(keys.ToString(), expected) << "changing a copy leaves its source";
}

}  // namespace

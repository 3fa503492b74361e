/*
 * Flattens an ad-key record into a single line of text.
 */
#include "ads/AdmobKeysConfigModel.h"

std::string AdmobKeysConfigModel::ToString() const {
    return Version + " " + AppId + " " + BannerId + " " + InterstitialAdId + " " + RewardedAdId +
           " " + NativeAdId;
}

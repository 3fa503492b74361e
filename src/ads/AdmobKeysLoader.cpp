/*
 * Keeps one ad-key record current and hands it over when it is ready. OnCreate fills the record
 * from the scene and the cache, so it has to run before CheckKeys, which either passes the record
 * on at once or starts a download first. Cached and downloaded texts both go through Apply, which
 * writes into the shared record in place.
 */
#include "ads/AdmobKeysLoader.h"

#include "ads/TextDownloader.h"
#include "platform/engine/Application.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/json/JsonUtility.h"
#include "platform/storage/PlayerPrefs.h"

ENGINE_REGISTER_COMPONENT(AdmobKeysLoader);

void AdmobKeysLoader::OnCreate() {
    // The first loader wins. A duplicate returns before it reads the cache, so it has no part in
    // the record.
    if (!instance) {
        instance = this;
    } else {
        DestroyAsDuplicateOf(*instance);
        return;
    }
    // Cloned, so that overwriting the record leaves the scene's defaults as they were.
    m_actualAppKeys = std::make_shared<AdmobKeysConfigModel>(defaultAppKeys.Clone());
    auto& prefs = engine::Application::Prefs();
    if (prefs.HasKey(kCacheKey))
        Apply(prefs.GetString(kCacheKey), Source::Cached);
}

void AdmobKeysLoader::CheckKeys(ReadyCallback callback) {
    if (!isFirstCall)
        return;
    isFirstCall = false;
    if (isEnabled) {
        // Stored before the download starts, so it is in place however soon the result arrives.
        readyCallback = std::move(callback);
        engine::Handle<AdmobKeysLoader> self(this);
        TextDownloader::Instance()->DownloadConfig(
            configUrl,
            [self](const std::optional<std::string>& text, const std::string& failure) {
                // The loader may be destroyed while the download runs; the handle is then empty
                // and the result is dropped.
                if (self)
                    self->HandleInternetConnectionCallback(text, failure);
            },
            {kMaxDocumentBytes, downloadTimeoutSeconds});
    } else if (callback) {
        // With the download switched off, the record still holds the defaults plus whatever the
        // cache supplied.
        callback(m_actualAppKeys);
    }
}

void AdmobKeysLoader::HandleInternetConnectionCallback(const std::optional<std::string>& resultJson,
                                                       const std::string& failure) {
    if (!resultJson) {
        engine::Log::Warning("AdmobKeysLoader: the ad-key download failed (" + failure +
                             "); the keys stay as they were");
    }
    // Only a text that applied is cached, so a cached text always applies at the next start.
    if (resultJson && Apply(*resultJson, Source::Downloaded)) {
        auto& prefs = engine::Application::Prefs();
        prefs.SetString(kCacheKey, *resultJson);
        prefs.Save();
    }
    // A document that didn't apply still lets the ads start, with the keys as they were.
    if (auto callback = std::exchange(readyCallback, nullptr))
        callback(m_actualAppKeys);
}

namespace {

std::string JoinNames(const std::vector<std::string>& names) {
    // The separator goes in front of every name but the first: AppId and BannerId give "AppId,
    // BannerId".
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

}  // namespace

bool AdmobKeysLoader::Apply(const std::string& text, Source source) {
    const std::string document = std::string("AdmobKeysLoader: the ") +
                                 (source == Source::Cached ? "cached" : "downloaded") +
                                 " ad-key document ";
    auto result = engine::JsonUtility::FromJsonOverwrite(text, *m_actualAppKeys,
                                                         {kMaxDocumentBytes, kMaxDocumentDepth});
    if (!result.ok) {
        engine::Log::Error(document + "is " + result.error + "; the keys stay as they were");
        return false;
    }
    // Names only: the values are keys of the ad account.
    std::string unused;
    // Either list may be empty, and "; " appears only between two parts. AppId of the wrong kind
    // and a misspelt BannerId give "values that are not strings for AppId; misspelt keys for
    // BannerId".
    if (!result.wrongKindFields.empty())
        unused = "values that are not strings for " + JoinNames(result.wrongKindFields);
    if (!result.misspeltFields.empty())
        unused += (unused.empty() ? "" : "; ") + std::string("misspelt keys for ") +
                  JoinNames(result.misspeltFields);
    if (!unused.empty())
        engine::Log::Warning(document + "has " + unused + "; those fields keep their values");
    // Unused fields don't make the document fail, so a partly usable download is cached as well.
    return true;
}

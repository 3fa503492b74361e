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
    if (!instance) {
        instance = this;
    } else {
        DestroyAsDuplicateOf(*instance);
    }
    m_actualAppKeys = std::make_shared<AdmobKeysConfigModel>(defaultAppKeys.Clone());
    auto& prefs = engine::Application::Prefs();
    if (prefs.HasKey(kCacheKey))
        Apply(prefs.GetString(kCacheKey));
}

void AdmobKeysLoader::CheckKeys(ReadyCallback callback) {
    if (!isFirstCall)
        return;
    isFirstCall = false;
    if (isEnabled) {
        readyCallback = std::move(callback);
        engine::Handle<AdmobKeysLoader> self(this);
        TextDownloader::Instance()->DownloadConfig(
            configUrl, [self](const std::optional<std::string>& text) {
                if (self)
                    self->HandleInternetConnectionCallback(text);
            });
    } else if (callback) {
        callback(m_actualAppKeys);
    }
}

void AdmobKeysLoader::HandleInternetConnectionCallback(
    const std::optional<std::string>& resultJson) {
    // Only a text that applied is cached, so a cached text always applies at the next start.
    if (resultJson && Apply(*resultJson)) {
        auto& prefs = engine::Application::Prefs();
        prefs.SetString(kCacheKey, *resultJson);
        prefs.Save();
    }
    // A document that didn't apply still lets the ads start, with the keys as they were.
    if (auto callback = std::exchange(readyCallback, nullptr))
        callback(m_actualAppKeys);
}

bool AdmobKeysLoader::Apply(const std::string& text) {
    auto result = engine::JsonUtility::FromJsonOverwrite(text, *m_actualAppKeys);
    if (!result.ok)
        engine::Log::Error("AdmobKeysLoader: the ad-key document is " + result.error +
                           "; the keys stay as they were");
    return result.ok;
}

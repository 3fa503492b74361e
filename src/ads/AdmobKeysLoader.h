#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdmobKeysConfigModel.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

// Builds the current ad-key record: the scene's defaults, overwritten by the document cached at
// an earlier start, overwritten by the document downloaded at this one. Hands the record, once,
// to the first caller of CheckKeys. The record is shared, not copied: it doesn't change after
// the callback has run.
class AdmobKeysLoader : public engine::Component {
    ENGINE_COMPONENT(AdmobKeysLoader)

public:
    using ReadyCallback = std::function<void(std::shared_ptr<AdmobKeysConfigModel> keys)>;

    // The player-preference key of the cached document.
    static constexpr const char* kCacheKey = "AdmobKeys";
    // A real key document is a few hundred bytes, one level deep. A longer or deeper one,
    // downloaded or cached, is refused whole and never cached.
    static constexpr std::size_t kMaxDocumentBytes = 64 * 1024;
    static constexpr int kMaxDocumentDepth = 32;

    static AdmobKeysLoader* Instance() { return instance.Get(); }

    // Acts on the first call only: a later call's callback never runs.
    void CheckKeys(ReadyCallback callback);

    const std::shared_ptr<AdmobKeysConfigModel>& ActualAppKeys() const { return m_actualAppKeys; }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("configUrl", configUrl);
        v.Field("defaultAppKeys", defaultAppKeys);
        v.Field("isEnabled", isEnabled);
        v.Field("downloadTimeoutSeconds", downloadTimeoutSeconds);
    }

protected:
    void OnCreate() override;

private:
    enum class Source { Cached, Downloaded };

    void HandleInternetConnectionCallback(const std::optional<std::string>& resultJson,
                                          const std::string& failure);
    // False (with an error line) when the text is not a JSON object or is over the limits; the
    // record is then as before. Fields it couldn't use get one warning.
    bool Apply(const std::string& text, Source source);

    std::string configUrl;
    AdmobKeysConfigModel defaultAppKeys;
    bool isEnabled = true;
    // The primary network starts only once the keys are ready, so the download can't take long.
    float downloadTimeoutSeconds = 15;
    bool isFirstCall = true;
    std::shared_ptr<AdmobKeysConfigModel> m_actualAppKeys =
        std::make_shared<AdmobKeysConfigModel>();
    ReadyCallback readyCallback;

    static inline engine::Handle<AdmobKeysLoader> instance;
};

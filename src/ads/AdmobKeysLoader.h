#pragma once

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

    static AdmobKeysLoader* Instance() { return instance.Get(); }

    // Acts on the first call only: a later call's callback never runs.
    void CheckKeys(ReadyCallback callback);

    const std::shared_ptr<AdmobKeysConfigModel>& ActualAppKeys() const { return m_actualAppKeys; }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("configUrl", configUrl);
        v.Field("defaultAppKeys", defaultAppKeys);
        v.Field("isEnabled", isEnabled);
    }

protected:
    void OnCreate() override;

private:
    void HandleInternetConnectionCallback(const std::optional<std::string>& resultJson);
    // False (with an error line) when the text is not a JSON object; the record is then as before.
    bool Apply(const std::string& text);

    std::string configUrl;
    AdmobKeysConfigModel defaultAppKeys;
    bool isEnabled = true;
    bool isFirstCall = true;
    std::shared_ptr<AdmobKeysConfigModel> m_actualAppKeys =
        std::make_shared<AdmobKeysConfigModel>();
    ReadyCallback readyCallback;

    static inline engine::Handle<AdmobKeysLoader> instance;
};

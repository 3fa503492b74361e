#pragma once

#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/localization/Localization.h"

namespace localization {

// Base of components that show a phrase in the current language. When it is enabled, and at every
// language change while it is, it looks up its phrase and hands the translation (or nothing) to
// UpdateTranslation. A derived component that overrides the enable or disable step must call this
// one's; its Reflect must call this one's too.
class LocalizedBehaviour : public engine::Component {
public:
    const std::string& Phrase() const { return phrase; }
    // Applies the new phrase at once when the component is live.
    void SetPhrase(std::string value);
    // Looks the phrase up again and applies it now.
    void Reapply();

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("phrase", phrase);
        v.Operation("Reapply", [this] { Reapply(); });
    }

protected:
    // What a label shows for its phrase when there is neither a translation nor a fallback text:
    // the phrase's key, so the gap is seen rather than hidden. The first time in a run that a
    // phrase is missing in a language, a warning names it.
    std::string MissingPhraseText() const;

    virtual void UpdateTranslation(const std::optional<Translation>& translation) = 0;

    void OnEnable() override;
    void OnDisable() override;

private:
    std::string phrase;
    std::optional<engine::Event<>::Token> m_subscription;
};

}  // namespace localization

/*
 * Keeps a component's translation current by subscribing to language changes only while it is
 * enabled, with every path ending in Reapply, which hands the lookup result to the derived class.
 */
#include "platform/localization/LocalizedBehaviour.h"

#include "platform/engine/Log.h"

namespace localization {

void LocalizedBehaviour::SetPhrase(std::string value) {
    phrase = std::move(value);
    // While disabled the phrase is only stored; OnEnable applies it later.
    if (IsActiveAndEnabled())
        Reapply();
}

void LocalizedBehaviour::Reapply() {
    UpdateTranslation(Localization::GetTranslation(phrase));
}

std::string LocalizedBehaviour::MissingPhraseText() const {
    if (Localization::NoteMissing(phrase)) {
        engine::Log::Warning("Phrase '" + phrase + "' has no " + Localization::CurrentLanguage() +
                             " translation: '" + GetGameObject().Path() + "' shows its key");
    }
    return phrase;
}

void LocalizedBehaviour::OnEnable() {
    // A repeated enable keeps the one subscription.
    if (!m_subscription) {
        // A weak handle: the event is process-wide and outlives any component.
        engine::Handle<LocalizedBehaviour> self(this);
        m_subscription = Localization::LanguageChanged().Subscribe([self] {
            if (LocalizedBehaviour* b = self.Get(); b && b->IsActiveAndEnabled())
                b->Reapply();
        });
    }
    // Runs on every enable, because language changes made while disabled went unheard.
    Reapply();
}

void LocalizedBehaviour::OnDisable() {
    if (m_subscription) {
        Localization::LanguageChanged().Unsubscribe(*m_subscription);
        m_subscription.reset();
    }
}

}  // namespace localization

/*
 * Takes the label's own text as the fallback at creation unless one is already set; each update
 * writes the translation, else the fallback, else MissingPhraseText, and does nothing without a
 * label.
 */
#include "text/LocalizedText.h"

#include "platform/ui/Text.h"

ENGINE_REGISTER_COMPONENT(LocalizedText);

void LocalizedText::OnCreate() {
    if (m_fallbackText.empty()) {
        if (auto* label = GetComponent<ui::Text>())
            m_fallbackText = label->GetText();
    }
}

void LocalizedText::UpdateTranslation(const std::optional<localization::Translation>& translation) {
    if (auto* label = GetComponent<ui::Text>())
        label->SetText(translation              ? translation->text
                       : m_fallbackText.empty() ? MissingPhraseText()
                                                : m_fallbackText);
}

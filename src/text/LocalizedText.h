#pragma once

#include <optional>
#include <string>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/localization/LocalizedBehaviour.h"

namespace ui {
class Text;
}

// LocalizedTextMesh's counterpart for a UI text label (a rich-text label among them): writes the
// translation of its phrase into the label on its object, and again at every language change. A
// phrase without a translation shows FallbackText, which defaults to the label's text as the
// scene wrote it.
class LocalizedText : public localization::LocalizedBehaviour {
    ENGINE_COMPONENT(LocalizedText)

public:
    const std::string& FallbackText() const { return m_fallbackText; }

    void Reflect(engine::FieldVisitor& v) override {
        LocalizedBehaviour::Reflect(v);
        v.Field("FallbackText", m_fallbackText);
    }

protected:
    void OnCreate() override;
    void UpdateTranslation(const std::optional<localization::Translation>& translation) override;

private:
    std::string m_fallbackText;
};

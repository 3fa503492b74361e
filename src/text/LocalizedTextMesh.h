#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/localization/LocalizedBehaviour.h"

namespace ui {
class TextMeshLabel;
}

// Writes the translation of its phrase, filled with Args, into the text-mesh label on its object,
// and again at every language change. A phrase without a translation shows FallbackText, which
// defaults to the label's text as the scene wrote it.
class LocalizedTextMesh : public localization::LocalizedBehaviour {
    ENGINE_COMPONENT(LocalizedTextMesh)

public:
    // An absent argument formats as empty text, yet differs from an empty one.
    using Arguments = std::vector<std::optional<std::string>>;

    // Stores `arg` at `index`, lengthening Args with absent entries as needed, and re-applies the
    // translation when that changed it. A negative index changes nothing.
    void SetArg(const std::string& arg, int index);
    const Arguments& Args() const { return m_args; }
    const std::string& FallbackText() const { return m_fallbackText; }

    // {n} becomes argument n and doubled braces single ones. Nothing when the template can't be
    // formatted: a placeholder past the arguments, a lone brace, or anything but digits inside.
    static std::optional<std::string> Format(std::string_view format, const Arguments& args);

    void Reflect(engine::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void UpdateTranslation(const std::optional<localization::Translation>& translation) override;

private:
    ui::TextMeshLabel* Label() const;

    std::string m_fallbackText;
    Arguments m_args;
};

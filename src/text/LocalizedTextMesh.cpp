/*
 * Picks a template for the label (the translation, else the fallback, else MissingPhraseText) and
 * fills its numbered placeholders from m_args before writing it. SetArg changes one argument and
 * has the translation applied again, so the whole template is filled anew. The fallback is read
 * from the label at creation; read after a translation was written there, it would hold that
 * translation instead.
 */
#include "text/LocalizedTextMesh.h"

#include "platform/engine/Log.h"
#include "platform/ui/TextMeshLabel.h"

ENGINE_REGISTER_COMPONENT(LocalizedTextMesh);

namespace {

// Args as the scene writes them: a list of strings. An entry the scene leaves empty stays absent,
// so visiting never turns an absent entry into a present one.
class ArgumentsAccess final : public engine::ListAccess {
public:
    explicit ArgumentsAccess(LocalizedTextMesh::Arguments& args) : m_args(args) {}
    size_t Size() const override { return m_args.size(); }
    void Resize(size_t size) override { m_args.resize(size); }
    void VisitElement(size_t index, engine::FieldVisitor& visitor) override {
        std::optional<std::string>& entry = m_args[index];
        std::string value = entry.value_or(std::string());
        visitor.Field(std::string_view{}, value);
        if (entry || !value.empty())
            entry = std::move(value);
    }

private:
    LocalizedTextMesh::Arguments& m_args;
};

}  // namespace

void LocalizedTextMesh::Reflect(engine::FieldVisitor& v) {
    LocalizedBehaviour::Reflect(v);
    v.Field("FallbackText", m_fallbackText);
    ArgumentsAccess args(m_args);
    v.VisitList("Args", args);
}

ui::TextMeshLabel* LocalizedTextMesh::Label() const {
    return GetComponent<ui::TextMeshLabel>();
}

void LocalizedTextMesh::OnCreate() {
    if (m_fallbackText.empty()) {
        if (ui::TextMeshLabel* label = Label())
            m_fallbackText = label->GetText();
    }
}

void LocalizedTextMesh::UpdateTranslation(
    const std::optional<localization::Translation>& translation) {
    ui::TextMeshLabel* label = Label();
    if (!label)
        return;
    const std::string format = translation              ? translation->text
                               : m_fallbackText.empty() ? MissingPhraseText()
                                                        : m_fallbackText;
    // With no arguments the template is not parsed: doubled braces stay doubled and a lone brace
    // gives no warning.
    if (m_args.empty()) {
        label->SetText(format);
        return;
    }
    if (std::optional<std::string> text = Format(format, m_args)) {
        label->SetText(*text);
        return;
    }
    // Shown as written, so a faulty phrase is seen rather than hidden behind an older text.
    engine::Log::Warning("LocalizedTextMesh on '" + GetGameObject().Path() +
                         "': can't fill in the arguments of '" + format + "'");
    label->SetText(format);
}

void LocalizedTextMesh::SetArg(const std::string& arg, int index) {
    if (index < 0)
        return;
    const size_t slot = static_cast<size_t>(index);
    if (m_args.size() < slot + 1)
        m_args.resize(slot + 1);
    // A slot just added is absent, which differs from an empty string, so storing empty text there
    // still re-applies.
    if (m_args[slot] == arg)
        return;
    m_args[slot] = arg;
    Reapply();
}

std::optional<std::string> LocalizedTextMesh::Format(std::string_view format,
                                                     const Arguments& args) {
    std::string out;
    out.reserve(format.size());
    // One pass, copying plain bytes: with the single argument "5", "{0}/{{x}}" becomes "5/{x}".
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out.push_back('}');
                ++i;
                continue;
            }
            return std::nullopt;
        }
        if (c != '{') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out.push_back('{');
            ++i;
            continue;
        }
        size_t j = i + 1;
        size_t number = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
            number = number * 10 + static_cast<size_t>(format[j] - '0');
            // Checked after each digit, so a long run of digits stops here before the number can
            // overflow. Leading zeros pass: {00} is argument 0.
            if (number >= args.size())
                return std::nullopt;
            ++j;
        }
        // Refuses {} (no digit read), a template ending inside the braces, and {0:x}, where the
        // digits are not followed by the closing brace.
        if (j == i + 1 || j >= format.size() || format[j] != '}')
            return std::nullopt;
        if (const std::optional<std::string>& arg = args[number])
            out += *arg;
        // Leaves i on the closing brace for the loop to step past; otherwise that brace would be
        // read as a lone one.
        i = j;
    }
    return out;
}

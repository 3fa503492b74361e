#pragma once

#include <memory>
#include <string>

#include "platform/render/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextGenerator.h"

namespace ui {

// What the UI label and the text-mesh label share: the text, its font and how it is laid out in
// the rectangle. Any change marks the mesh dirty; layout runs in the next mesh pass.
class TextBase : public Graphic {
public:
    const std::string& GetText() const { return text; }
    void SetText(const std::string& value);

    int FontSize() const { return fontSize; }
    void SetFontSize(int size);
    render::FontStyle GetFontStyle() const { return fontStyle; }
    void SetFontStyle(render::FontStyle style);
    TextAnchor Alignment() const { return alignment; }
    void SetAlignment(TextAnchor value);
    bool SupportsRichText() const { return richText; }
    void SetSupportsRichText(bool value);
    HorizontalOverflow GetHorizontalOverflow() const { return horizontalOverflow; }
    void SetHorizontalOverflow(HorizontalOverflow value);
    VerticalOverflow GetVerticalOverflow() const { return verticalOverflow; }
    void SetVerticalOverflow(VerticalOverflow value);
    float LineSpacing() const { return lineSpacing; }
    void SetLineSpacing(float value);

    // The label's font: the one named in the scene, else the default font.
    render::Font* GetFont() const { return m_font.get(); }
    void SetFont(std::shared_ptr<render::Font> font);

    const TextGenerator& CachedTextGenerator() const { return m_generator; }
    // The laid-out text's height at the rectangle's current width; lays out first if needed.
    float PreferredHeight();

    const render::Texture* MainTexture() const override {
        return m_font ? m_font->Atlas() : nullptr;
    }
    bool IsMeshStale() const override;

    void Reflect(engine::FieldVisitor& v) override {
        Graphic::Reflect(v);
        v.Field("text", text);
        v.Field("font", font);
        v.Field("fontSize", fontSize);
        v.Field("fontStyle", fontStyle);
        v.Field("alignment", alignment);
        v.Field("richText", richText);
        v.Field("horizontalOverflow", horizontalOverflow);
        v.Field("verticalOverflow", verticalOverflow);
        v.Field("lineSpacing", lineSpacing);
        v.Field("minFontSize", minFontSize);
    }

protected:
    explicit TextBase(MarkupMode markup) : m_markup(markup) {}

    void OnCreate() override { ResolveFont(); }
    // Lays out `value` in place of the text, for derived labels that show a rewritten text.
    void PopulateTextMesh(render::Mesh& mesh, std::string_view value);
    void OnPopulateMesh(render::Mesh& mesh) override { PopulateTextMesh(mesh, text); }

private:
    void ResolveFont();

    std::string text;
    std::string font;  // asset path; empty for the default font
    int fontSize = 14;
    // Above 0, a text too large for its rectangle at fontSize is laid out at the largest size
    // down to this one that fits (a publisher's long title must not run over what lies under it).
    int minFontSize = 0;
    render::FontStyle fontStyle = render::FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    float lineSpacing = 1;

    MarkupMode m_markup;
    std::shared_ptr<render::Font> m_font;
    bool m_fontResolved = false;
    std::uint64_t m_atlasGeneration = 0;
    TextGenerator m_generator;
};

}  // namespace ui

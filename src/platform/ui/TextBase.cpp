/*
 * Holds a label's text settings and turns them into a mesh. Setters store a value and mark the
 * vertices dirty; PopulateTextMesh later resolves the font, copies the settings and has the
 * generator lay the text out, at smaller sizes if shrinking is enabled. The font's atlas
 * generation is kept with each layout, so that IsMeshStale can tell when the glyphs have moved
 * since.
 */
#include "platform/ui/TextBase.h"

#include <algorithm>

#include "platform/ui/Resources.h"

namespace ui {

void TextBase::SetText(const std::string& value) {
    if (value == text)
        return;
    text = value;
    SetVerticesDirty();
}

void TextBase::SetFontSize(int size) {
    if (size == fontSize)
        return;
    fontSize = size;
    SetVerticesDirty();
}

void TextBase::SetFontStyle(render::FontStyle style) {
    if (style == fontStyle)
        return;
    fontStyle = style;
    SetVerticesDirty();
}

void TextBase::SetAlignment(TextAnchor value) {
    if (value == alignment)
        return;
    alignment = value;
    SetVerticesDirty();
}

void TextBase::SetSupportsRichText(bool value) {
    if (value == richText)
        return;
    richText = value;
    SetVerticesDirty();
}

void TextBase::SetHorizontalOverflow(HorizontalOverflow value) {
    if (value == horizontalOverflow)
        return;
    horizontalOverflow = value;
    SetVerticesDirty();
}

void TextBase::SetVerticalOverflow(VerticalOverflow value) {
    if (value == verticalOverflow)
        return;
    verticalOverflow = value;
    SetVerticesDirty();
}

void TextBase::SetLineSpacing(float value) {
    if (value == lineSpacing)
        return;
    lineSpacing = value;
    SetVerticesDirty();
}

void TextBase::SetFont(std::shared_ptr<render::Font> value) {
    m_font = std::move(value);
    // Marks the font as settled, even a null one, so that ResolveFont won't replace it with the
    // scene's font or the default.
    m_fontResolved = true;
    SetVerticesDirty();
}

void TextBase::ResolveFont() {
    if (m_fontResolved)
        return;
    m_font = font.empty() ? Resources::DefaultFont() : Resources::Font(font);
    // Without a renderer nothing can load yet; try again at the next mesh pass.
    m_fontResolved = Resources::GetRenderer() != nullptr;
}

float TextBase::PreferredHeight() {
    // The generator reports on its last layout, so pending changes or a moved atlas must be dealt
    // with before asking it.
    if (IsVerticesDirty() || IsMeshStale())
        Rebuild();
    return m_generator.PreferredHeight();
}

bool TextBase::IsMeshStale() const {
    // The generation can change without any change to this label, as when another label sharing
    // the font adds glyphs.
    return m_font && m_font->AtlasGeneration() != m_atlasGeneration;
}

void TextBase::PopulateTextMesh(render::Mesh& mesh, std::string_view value) {
    ResolveFont();
    TextSettings settings;
    settings.font = m_font.get();
    settings.fontSize = fontSize;
    settings.fontStyle = fontStyle;
    settings.color = VertexColor();
    settings.richText = richText;
    settings.rect = LocalRect();
    settings.alignment = alignment;
    settings.horizontalOverflow = horizontalOverflow;
    settings.verticalOverflow = verticalOverflow;
    settings.lineSpacing = lineSpacing;
    settings.pixelsPerUnit = BuiltScale() > 0 ? BuiltScale() : 1;
    settings.markup = m_markup;
    settings.links = m_markup == MarkupMode::Hidden;
    // Only the text-mesh label answers questions about its characters (link lookup).
    settings.characterTable = m_markup == MarkupMode::Hidden;
    // Adding glyphs may rebuild a full atlas, which moves the glyphs placed before; a second
    // layout then finds them all in the new one.
    const size_t before = mesh.Vertices().size();
    // The step grows with the font size to limit the number of layouts: 40 gives 2, while 14 / 16
    // is 0 and is raised to 1 so that the loop advances.
    const int step = std::max(1, fontSize / 16);
    // With fontSize 40 and minFontSize 35 the sizes tried are 40, 38, 36 and 35; the max keeps the
    // last step from going below the minimum.
    for (int size = fontSize;; size = std::max(minFontSize, size - step)) {
        settings.fontSize = size;
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::uint64_t generation = m_font ? m_font->AtlasGeneration() : 0;
            // Drops the vertices of the previous attempt or size but keeps those the mesh held
            // before this call.
            mesh.MutableVertices().resize(before);
            m_generator.Populate(value, settings, mesh);
            // Read again after Populate, which may itself have moved the generation on; an
            // unchanged value means the glyph positions used are still good.
            m_atlasGeneration = m_font ? m_font->AtlasGeneration() : 0;
            if (m_atlasGeneration == generation)
                break;
        }
        constexpr float kSlack = 0.01f;
        const bool fits = m_generator.PreferredHeight() <= settings.rect.height + kSlack &&
                          m_generator.PreferredWidth() <= settings.rect.width + kSlack;
        // Without a minimum the first layout stands, fitting or not. At the minimum the text is
        // kept even if it is still too large.
        if (minFontSize <= 0 || size <= minFontSize || fits)
            break;
    }
}

}  // namespace ui

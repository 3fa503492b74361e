// The text generator with markup on arbitrary text and settings (the first bytes pick them), on a
// font of fixed metrics. A generator reused across inputs must lay out exactly as a new one.

#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "platform/render/Mesh.h"
#include "platform/ui/TextGenerator.h"
#include "platform/ui/Utf8.h"

namespace {

using ui::TextSettings;

// The index comes from one Pick bounded by the array's length, so reordering a list changes what
// existing inputs test.
template <class T, size_t N>
T From(fuzz::Input& input, const T (&choices)[N]) {
    return choices[input.Pick(static_cast<int>(N))];
}

// Each setting is read in its own statement, which fixes the order of the input's bytes. A read
// added or moved here shifts the meaning of all that follow, the text included. Zero and negative
// sizes and spacings are listed on purpose, as edge cases for the layout.
TextSettings Settings(fuzz::Input& input, render::Font& font) {
    static constexpr int kFontSizes[] = {10, 14, 1, 0, -3, 37, 64, 200};
    static constexpr float kSides[] = {1000, 400, 50, 5, 0, 123.5f};
    static constexpr float kSpacings[] = {1, 0, 0.5f, 2, -1};
    static constexpr float kScales[] = {1, 2, 0.5f, 3.75f};
    TextSettings s;
    s.font = &font;
    s.fontSize = From(input, kFontSizes);
    // The cast checks nothing, so the bound given to Pick has to stay within the enum's values;
    // the same holds for the casts below.
    s.fontStyle = static_cast<render::FontStyle>(input.Pick(4));
    s.color = {255, 255, 255, input.Byte()};
    s.richText = input.Byte() % 8 != 0;  // mostly on: markup is what this target is for
    const float width = From(input, kSides);
    const float height = From(input, kSides);
    // The rectangle is centred on the origin: 400 by 50 starts at -200, -25.
    s.rect = ui::Rect{-width / 2, -height / 2, width, height};
    s.alignment = static_cast<ui::TextAnchor>(input.Pick(9));
    s.horizontalOverflow = static_cast<ui::HorizontalOverflow>(input.Pick(2));
    s.verticalOverflow = static_cast<ui::VerticalOverflow>(input.Pick(2));
    s.lineSpacing = From(input, kSpacings);
    s.pixelsPerUnit = From(input, kScales);
    s.markup = static_cast<ui::MarkupMode>(input.Pick(2));
    // Always taken, so each byte keeps its meaning: links are read only in Hidden mode.
    const bool links = input.Flag();
    s.links = s.markup == ui::MarkupMode::Hidden && links;
    s.characterTable = input.Byte() % 4 != 0;
    return s;
}

// Counts are compared first, so the loop never asks b for a vertex it lacks. The byte comparison
// also tells 0.0 from -0.0.
bool SameVertices(const render::Mesh& a, const render::Mesh& b) {
    if (a.VertexCount() != b.VertexCount())
        return false;
    for (int i = 0; i < a.VertexCount(); ++i) {
        // Bytes, not values: NaN must equal itself here.
        if (std::memcmp(&a.GetVertex(i), &b.GetVertex(i), sizeof(render::Vertex)) != 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::FixedFont font;
    // These keep their state from one input to the next on purpose: anything left over from an
    // earlier text shows up as a difference from the fresh generator.
    static ui::TextGenerator reused;
    static render::Mesh reusedMesh;
    static std::u32string decoded;

    fuzz::Input input(data, size);
    const TextSettings settings = Settings(input, font);
    const std::string_view text = input.Rest();

    // The mesh is emptied here so that it starts like the fresh one; the generator itself is not
    // reset.
    reusedMesh.Clear();
    reused.Populate(text, settings, reusedMesh);

    ui::TextGenerator fresh;
    render::Mesh freshMesh;
    fresh.Populate(text, settings, freshMesh);
    fuzz::Check(SameVertices(reusedMesh, freshMesh), "a reused generator lays out as a new one");
    // Only the counts are compared here, not the entries themselves.
    fuzz::Check(reused.Characters().size() == fresh.Characters().size() &&
                    reused.Lines().size() == fresh.Lines().size() &&
                    reused.Links().size() == fresh.Links().size(),
                "a reused generator describes the layout as a new one");

    const int vertices = freshMesh.VertexCount();
    fuzz::Check(vertices % 4 == 0, "four vertices per character");
    if (settings.characterTable) {
        fuzz::Check(static_cast<int>(fresh.Characters().size()) * 4 == vertices,
                    "one character entry per quad");
    }
    // An exact count can be asked for only here, because truncation may leave out characters.
    if (settings.verticalOverflow == ui::VerticalOverflow::Overflow) {
        ui::DecodeUtf8(text, decoded);
        // Tags keep their quads in this mode: 8 code points, 7 of them in tags, make 32 vertices.
        if (settings.markup == ui::MarkupMode::TagQuads) {
            fuzz::Check(vertices == 4 * static_cast<int>(decoded.size()),
                        "every code point of the text has its quad, tags included");
        } else {
            // In the other mode the count follows the parsed text, so the same example makes 4
            // vertices once its tags are read. The buffer is overwritten, since the source text is
            // no longer needed.
            ui::DecodeUtf8(fresh.ParsedText(), decoded);
            fuzz::Check(vertices == 4 * static_cast<int>(decoded.size()),
                        "every code point outside tags has its quad");
        }
    }
    const int characters = vertices / 4;
    for (const ui::LinkInfo& link : fresh.Links()) {
        fuzz::Check(link.firstCharacterIndex >= 0 && link.characterCount >= 0,
                    "a link covers a range of characters");
        // The sum is one past the link's last character: first 2 and count 3 need 5 characters.
        // Under truncation a link may reach beyond what was laid out, so the bound isn't checked
        // there.
        if (settings.verticalOverflow == ui::VerticalOverflow::Overflow) {
            fuzz::Check(link.firstCharacterIndex + link.characterCount <= characters,
                        "a link's characters are laid out");
        }
    }
    return 0;
}

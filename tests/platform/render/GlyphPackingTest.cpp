// The real font's atlas after packing glyphs of many sizes: no two glyph rectangles overlap, each
// lies inside the atlas and is the size of the glyph it holds, and texel (0, 0) stays clear.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Font.h"
#include "platform/render/Texture.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Resources.h"

namespace {

struct GlyphPacking : ::testing::Test {
    GlyphPacking() : engine(std::make_unique<engine::FixedStepClock>(1.0 / 60)) {}
    ~GlyphPacking() override {
        frontend.reset();
        engine.GetScene().Clear();
    }
    engine::Engine engine;
    std::unique_ptr<ui::Frontend> frontend;
};

struct Placed {
    std::string what;
    int x0, y0, x1, y1;  // atlas texels, end exclusive
};

TEST_F(GlyphPacking, GlyphsOfMixedSizesGetRectanglesOfTheirOwn) {
    ui::FrontendOptions options;
    options.headless = true;
    options.width = 400;
    options.height = 300;
    options.assetsDir = ADDON_SOURCE_DIR "/tests/data/ui-scene";
    std::string error;
    frontend = ui::Frontend::Create(engine, options, error);
    ASSERT_NE(frontend, nullptr) << error;
    auto font = ui::Resources::DefaultFont();
    ASSERT_TRUE(font);

    // Tall and short glyphs taking turns, so that every shelf holds a mix and a short glyph is
    // often the last on its shelf; enough of them to fill several shelves and grow the atlas.
    const int sizes[] = {72, 11, 40, 17, 96, 9, 28, 55, 13};
    const std::u32string letters = U"AgWjQ@mi|ЖщÅy";
    struct Asked {
        char32_t letter;
        int size;
    };
    std::vector<Asked> asked;
    for (int round = 0; round < 3; ++round) {
        for (char32_t letter : letters) {
            for (int size : sizes)
                asked.push_back({letter, size + round});
        }
    }
    render::Glyph glyph;
    for (const Asked& a : asked)
        ASSERT_TRUE(font->GetGlyph(a.letter, a.size, render::FontStyle::Normal, glyph));

    // Read back after all are packed: a grown atlas moved the earlier ones.
    const auto generation = font->AtlasGeneration();
    const int side = font->Atlas()->Width();
    ASSERT_EQ(font->Atlas()->Height(), side);
    std::vector<Placed> placed;
    for (const Asked& a : asked) {
        ASSERT_TRUE(font->GetGlyph(a.letter, a.size, render::FontStyle::Normal, glyph));
        const std::string what = "U+" + std::to_string(static_cast<unsigned>(a.letter)) + " at " +
                                 std::to_string(a.size);
        const int w = static_cast<int>(glyph.x1 - glyph.x0),
                  h = static_cast<int>(glyph.y1 - glyph.y0);
        if (w == 0 || h == 0)
            continue;  // nothing to draw: no room taken
        Placed p{what, static_cast<int>(glyph.u0 * side + 0.5f),
                 static_cast<int>(glyph.v0 * side + 0.5f), static_cast<int>(glyph.u1 * side + 0.5f),
                 static_cast<int>(glyph.v1 * side + 0.5f)};
        EXPECT_EQ(p.x1 - p.x0, w) << what << ": the rectangle is as wide as the glyph";
        EXPECT_EQ(p.y1 - p.y0, h) << what << ": the rectangle is as tall as the glyph";
        EXPECT_TRUE(p.x0 >= 0 && p.y0 >= 0 && p.x1 <= side && p.y1 <= side) << what;
        EXPECT_FALSE(p.x0 == 0 && p.y0 == 0) << what << " covers texel (0, 0)";
        bool repeated = false;
        for (const Placed& q : placed)
            repeated = repeated || q.what == what;
        if (!repeated)
            placed.push_back(p);
    }
    EXPECT_EQ(font->AtlasGeneration(), generation) << "reading back packed nothing new";
    ASSERT_GT(placed.size(), 100u);
    int overlaps = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const Placed& a = placed[i];
            const Placed& b = placed[j];
            if (a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1 && ++overlaps <= 5) {
                ADD_FAILURE() << a.what << " [" << a.x0 << "," << a.y0 << " " << a.x1 << "," << a.y1
                              << ") overlaps " << b.what << " [" << b.x0 << "," << b.y0 << " "
                              << b.x1 << "," << b.y1 << ")";
            }
        }
    }
    EXPECT_EQ(overlaps, 0);
}

}  // namespace

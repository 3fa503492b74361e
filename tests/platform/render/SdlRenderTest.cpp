// The headless front end end to end: real fonts through FreeType, real pictures, a PNG read back.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "backends/png/Png.h"

#include "platform/engine/Engine.h"
#include "platform/localization/Localization.h"
#include "platform/script/Script.h"
#include "platform/storage/TempDir.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRuntime.h"

namespace {

// The macro is a string literal supplied by the build and is joined to the path at compile time.
const std::string kAssets = ADDON_SOURCE_DIR "/tests/data/ui-scene";

// The channels are ints, so the differences in Near can go below zero before abs is taken. Alpha
// is dropped.
struct Pixel {
    int r, g, b;
};

// A PNG decoded once, on construction. Failure doesn't throw: IsLoaded turns false and Error holds
// the reason, so a test has to check IsLoaded before it reads a size or a pixel.
class Picture {
public:
    explicit Picture(const std::string& path) {
        m_loaded = png::Decode(path, png::Limits{}, m_picture, m_error);
    }
    bool IsLoaded() const { return m_loaded; }
    const std::string& Error() const { return m_error; }
    int Width() const { return m_picture.width; }
    int Height() const { return m_picture.height; }
    // y from the top, as the file stores rows.
    Pixel At(int x, int y) const {
        // Four bytes per pixel, rows packed without gaps. In a picture 400 wide, (25, 275) starts
        // at byte (275 * 400 + 25) * 4 = 440100. There is no range check, so the caller must stay
        // inside the picture.
        const auto* p = m_picture.rgba.data() + (static_cast<size_t>(y) * Width() + x) * 4;
        return {p[0], p[1], p[2]};
    }
    // Counts nearly white pixels in a box whose right and bottom edges are excluded. All three
    // channels must pass 200, so white text counts while pure red or green doesn't.
    int CountBright(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                Pixel p = At(x, y);
                if (p.r > 200 && p.g > 200 && p.b > 200)
                    ++n;
            }
        }
        return n;
    }

private:
    png::Picture m_picture;
    std::string m_error;
    bool m_loaded = false;
};

// Allows a difference of up to 7 per channel, which absorbs rounding in blending, such as 127
// against 128 for half of 255.
bool Near(Pixel p, Pixel q) {
    return std::abs(p.r - q.r) < 8 && std::abs(p.g - q.g) < 8 && std::abs(p.b - q.b) < 8;
}

// Holds an engine with a fixed step of 1/60 second and, once Start succeeds, a front end drawing
// without a window. A test calls Start, loads a scene, then runs frames or takes a screenshot.
struct Headless : ::testing::Test {
    Headless() : engine(std::make_unique<engine::FixedStepClock>(1.0 / 60)) {}
    ~Headless() override {
        // The front end was created on this engine, so it goes first, while the engine and its
        // scene are still whole.
        frontend.reset();
        engine.GetScene().Clear();
    }
    // The options are taken by value, so forcing headless doesn't touch the caller's copy. On
    // failure frontend is null and error says why; a test may call it again.
    bool Start(ui::FrontendOptions options, std::string& error) {
        options.headless = true;
        frontend = ui::Frontend::Create(engine, options, error);
        return frontend != nullptr;
    }
    ui::FrontendOptions Options() const {
        ui::FrontendOptions o;
        o.width = 400;
        o.height = 300;
        o.assetsDir = kAssets;
        return o;
    }

    // Declared first and so destroyed last, after the engine and the front end.
    storage_test::TempDir dir;
    engine::Engine engine;
    std::unique_ptr<ui::Frontend> frontend;
};

TEST_F(Headless, TheScreenshotShowsImagesAndEnglishAndRussianText) {
    std::string error;
    ASSERT_TRUE(Start(Options(), error)) << error;
    // Anchors and positions count from the lower left, with y upwards, while picture rows count
    // from the top. Hidden covers the same rectangle as Red and comes later among the siblings, so
    // it would paint the square green if its group's alpha were ignored.
    auto loaded = engine.GetScene().LoadFromText(R"({"objects": [
        {"name": "Cam", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},
        {"name": "UI", "components": [{"type": "Canvas"}], "children": [
            {"name": "Red", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [50, 50]},
             "components": [{"type": "Image", "color": "#ff0000"}]},
            {"name": "Badge", "rect": {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "sizeDelta": [128, 128]},
             "components": [{"type": "Image", "sprite": "images/badge.png"}]},
            {"name": "Hidden", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [50, 50]},
             "components": [{"type": "ScreenGroup", "alpha": 0}, {"type": "Image", "color": "#00ff00"}]},
            {"name": "English", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1], "sizeDelta": [0, 50]},
             "components": [{"type": "Text", "text": "Hello <b>world</b>", "fontSize": 32}]},
            {"name": "Russian", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1],
                                         "anchoredPosition": [0, -60], "sizeDelta": [0, 50]},
             "components": [{"type": "Text", "text": "Привет, <i>мир</i>", "fontSize": 32}]}]}]})");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    engine.RunFrame();
    // Asked after a frame, because a picture or font that can't be loaded doesn't make
    // LoadFromText fail.
    ASSERT_FALSE(frontend->AssetError()) << *frontend->AssetError();
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(frontend->Screenshot(path, error)) << error;

    Picture shot(path);
    ASSERT_TRUE(shot.IsLoaded()) << shot.Error();
    ASSERT_EQ(shot.Width(), 400);
    ASSERT_EQ(shot.Height(), 300);
    // The square fills the lowest 50 rows, 250 to 299, so its centre is at y = 275.
    EXPECT_TRUE(Near(shot.At(25, 275), {255, 0, 0}))
        << "an alpha-0 group draws nothing over the red square";
    // The badge is 128 pixels square in the lower right corner: columns 272 to 399 and rows 172 to
    // 299, with the centre at (336, 236).
    EXPECT_TRUE(Near(shot.At(336, 236), {40, 150, 60})) << "the badge's centre";
    EXPECT_TRUE(Near(shot.At(200, 150), {0, 0, 0})) << "the background";
    // Both lines of text leave white pixels; the Russian one needs glyphs beyond Latin.
    EXPECT_GT(shot.CountBright(0, 0, 400, 50), 150);
    // The Russian label sits 60 units below the top edge and is 50 high, hence rows 60 to 109.
    EXPECT_GT(shot.CountBright(0, 60, 400, 110), 150);
    // This box lies below both labels, left of the badge and above the red square, so white here
    // would be text drawn out of place.
    EXPECT_EQ(shot.CountBright(0, 130, 200, 230), 0);
}

// The font switches one face between sizes: each glyph is drawn at the size it was laid out at,
// however the sizes take turns. A 96-pixel H holds about (96 / 24)² times the ink of a 24-pixel
// one; drawn at one size, both would hold about the same.
TEST_F(Headless, GlyphsOfSizesThatTakeTurnsAreDrawnEachAtItsOwnSize) {
    std::string error;
    ASSERT_TRUE(Start(Options(), error)) << error;
    // The 24-pixel space inside Big makes the sizes alternate within one label, 96, 24, 96, and
    // Again returns to 24 after it. Each letter thus appears at both sizes.
    auto loaded = engine.GetScene().LoadFromText(R"({"objects": [
        {"name": "Cam", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},
        {"name": "UI", "components": [{"type": "Canvas"}], "children": [
            {"name": "Small", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [100, 40]},
             "components": [{"type": "Text", "text": "H", "fontSize": 24}]},
            {"name": "Big", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                     "anchoredPosition": [100, 0], "sizeDelta": [200, 120]},
             "components": [{"type": "Text", "text": "H<size=24> </size>I", "fontSize": 96}]},
            {"name": "Again", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                       "anchoredPosition": [0, -150], "sizeDelta": [100, 40]},
             "components": [{"type": "Text", "text": "I", "fontSize": 24}]}]}]})");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const std::string path = (dir / "sizes.png").string();
    // No frame is run beforehand; the screenshot lays out and draws the scene itself.
    ASSERT_TRUE(frontend->Screenshot(path, error)) << error;
    Picture shot(path);
    ASSERT_TRUE(shot.IsLoaded()) << shot.Error();
    // Each box is one label's rectangle in picture rows. Big holds an H and an I, the same letters
    // as the two small labels together, so the sums can be compared.
    const int small = shot.CountBright(0, 0, 100, 40);
    const int big = shot.CountBright(100, 0, 300, 120);
    const int smallI = shot.CountBright(0, 150, 100, 190);
    // Without these lower limits, small labels that drew nothing would let the comparison below
    // pass.
    ASSERT_GT(small, 20);
    ASSERT_GT(smallI, 10);
    // The expected ratio is about 16; asking for 10 leaves room for the soft edges of small
    // glyphs, whose grey pixels aren't counted as bright.
    EXPECT_GT(big, 10 * (small + smallI)) << "small " << small << ", " << smallI << "; big " << big;
}

TEST_F(Headless, GroupAlphaAndCanvasScaleReachThePixels) {
    std::string error;
    ASSERT_TRUE(Start(Options(), error)) << error;
    ASSERT_TRUE(
        engine.GetScene()
            .LoadFromText(
                R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},
        {"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [200, 150]}], "children": [
            {"name": "G", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [20, 20]},
             "components": [{"type": "ScreenGroup", "alpha": 0.5}, {"type": "Image", "color": "#ff0000"}]}]}]})")
            .ok);
    const std::string path = (dir / "half.png").string();
    ASSERT_TRUE(frontend->Screenshot(path, error)) << error;
    Picture shot(path);
    ASSERT_TRUE(shot.IsLoaded());
    // The canvas doubles its units on this screen: 20 units are 40 pixels; alpha 0.5 halves red.
    EXPECT_TRUE(Near(shot.At(35, 265), {128, 0, 0}));
    EXPECT_TRUE(Near(shot.At(45, 265), {0, 0, 0}));
}

TEST_F(Headless, TheScriptsScreenshotCommandWritesAPicture) {
    std::string error;
    ASSERT_TRUE(Start(Options(), error)) << error;
    const std::string path = (dir / "script.png").string();
    // The path travels in the line's rest field, the text after the command word.
    engine::ScriptLine line{1, "screenshot", path};
    auto step = (*engine::ScriptCommands::Find("screenshot"))(line);
    EXPECT_EQ(step.kind, engine::ScriptStep::Kind::Continue) << step.message;
    EXPECT_TRUE(Picture(path).IsLoaded());
    // The command doesn't create folders. A failed write becomes a failed step whose message
    // carries the path, so the script's author can see which one it was.
    line.rest = (dir / "no-such-folder" / "x.png").string();
    step = (*engine::ScriptCommands::Find("screenshot"))(line);
    EXPECT_EQ(step.kind, engine::ScriptStep::Kind::Fail);
    EXPECT_NE(step.message.find("no-such-folder"), std::string::npos) << step.message;
}

TEST_F(Headless, RealFontsKeepFourVerticesPerCodePoint) {
    std::string error;
    ASSERT_TRUE(Start(Options(), error)) << error;
    auto& object = engine.GetScene().CreateObject("UI");
    object.AddComponent<ui::Canvas>();
    auto& labelObject = engine.GetScene().CreateObject("L", &object);
    labelObject.Rect().sizeDelta = {400, 300};
    auto* label = labelObject.AddComponent<ui::Text>();
    // Tag characters count too, each with its own four vertices. The text up to the quad tag is 14
    // code points, the tag is 32, and the emoji and "!" add 2, which makes 48. The emoji is four
    // bytes in UTF-8 but one code point.
    label->SetText("Да <b>нет</b> <quad name=a#b size=20 width=1/>\xF0\x9F\x98\x80!");
    engine.RunFrame();
    EXPECT_EQ(label->GetMesh().VertexCount(), 4 * 48);  // the emoji, which DejaVu lacks, too
}

TEST_F(Headless, MissingOrBadDataFailsTheStartNamingTheFile) {
    std::string error;
    auto options = Options();
    // Only the font is wrong here; the assets folder is the good one, so the error has to name the
    // font.
    options.defaultFont = (dir / "nothing.ttf").string();
    EXPECT_FALSE(Start(options, error));
    EXPECT_NE(error.find("nothing.ttf"), std::string::npos) << error;

    std::filesystem::create_directories(dir / "assets" / "localization");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Start reads it.
    std::ofstream(dir / "assets" / "localization" / "texts.csv")
        << "key,English,Russian\nok,a,b\n\"broken,x,y\n";
    // Starts again from fresh options, or the missing font of the first case would still be set.
    options = Options();
    options.assetsDir = (dir / "assets").string();
    EXPECT_FALSE(Start(options, error));
    // The quote opened on the third line never closes, and the reader's line number comes through
    // to the start error.
    EXPECT_NE(error.find("texts.csv, line 3"), std::string::npos) << error;

    // This folder is never created, so the error names the localization folder expected inside it.
    options.assetsDir = (dir / "empty").string();
    EXPECT_FALSE(Start(options, error));
    EXPECT_NE(error.find("empty/localization"), std::string::npos) << error;
}

TEST_F(Headless, ASceneNamingAMissingPictureIsAnAssetError) {
    std::string error;
    ASSERT_TRUE(Start(Options(), error)) << error;
    // A scene with a missing picture still loads; the fault is reported separately, once a frame
    // has run.
    ASSERT_TRUE(
        engine.GetScene()
            .LoadFromText(
                R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "I", "components": [{"type": "Image", "sprite": "images/gone.png"}]},
        {"name": "J", "components": [{"type": "RawImage", "texture": "images/gone.png"}]}]}]})")
            .ok);
    engine.RunFrame();
    auto assetError = frontend->AssetError();
    ASSERT_TRUE(assetError);
    EXPECT_NE(assetError->find("images/gone.png"), std::string::npos) << *assetError;
    // Two components name the same file but it is recorded once, so the errors count files rather
    // than uses.
    EXPECT_EQ(ui::Resources::Errors().size(), 1u);
}

}  // namespace

namespace {

// A glyph too large for any atlas is refused before it is drawn, and the glyphs already in the
// atlas stay where they were.
TEST_F(Headless, AGlyphTooLargeForTheAtlasIsRefusedAndTheAtlasKeepsItsGlyphs) {
    std::string error;
    ASSERT_TRUE(Start(Options(), error)) << error;
    // The font is the one the front end set up, so Start has to succeed first.
    auto font = ui::Resources::DefaultFont();
    ASSERT_TRUE(font);
    render::Glyph before;
    ASSERT_TRUE(font->GetGlyph(U'A', 32, render::FontStyle::Normal, before));
    // A changed generation would mean the atlas had been emptied and earlier glyph positions were
    // void.
    const auto generation = font->AtlasGeneration();
    const auto start = std::chrono::steady_clock::now();
    render::Glyph huge;
    // Over the atlas's 4096 pixels, but small enough to draw: the one that used to empty the atlas.
    EXPECT_FALSE(font->GetGlyph(U'W', 4500, render::FontStyle::Normal, huge));
    EXPECT_FALSE(font->GetGlyph(U'W', 20000, render::FontStyle::Bold, huge));
    // The time limit catches a refusal that comes only after the huge glyph has been drawn.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(font->AtlasGeneration(), generation) << "nothing was thrown away to make room";
    render::Glyph after;
    ASSERT_TRUE(font->GetGlyph(U'A', 32, render::FontStyle::Normal, after));
    // Exact equality is meant: the glyph must come back from the very same place, not from a fresh
    // one.
    EXPECT_EQ(after.u0, before.u0);
    EXPECT_EQ(after.v0, before.v0);
    // A refusal applies to the size asked for, not to the letter: the same W succeeds at 400.
    ASSERT_TRUE(font->GetGlyph(U'W', 400, render::FontStyle::Normal, huge)) << "large but fits";
}

}  // namespace

namespace {

// A label needing more glyphs than the largest atlas holds (52 letters at 1024 pixels) is laid
// out once against one atlas: what it shows is drawn, the rest keeps its room, and nothing is
// laid out again at rest. A glyph left out then gets its place once the atlas has been drawn.
TEST_F(Headless, ALabelNeedingMoreThanTheAtlasHoldsIsLaidOutOnceAndShowsItsFirstGlyphs) {
    std::string error;
    auto options = Options();
    options.width = 1600;
    options.height = 1200;
    ASSERT_TRUE(Start(options, error)) << error;
    // A 4096-pixel atlas has room for 4 by 4 = 16 full squares of 1024 pixels, far short of 52
    // letters. Horizontal overflow keeps them on one line that runs past the box.
    ASSERT_TRUE(engine.GetScene()
                    .LoadFromText(R"({"objects": [
        {"name": "Cam", "components": [{"type": "Camera", "backgroundColor": "#000000"}]},
        {"name": "UI", "components": [{"type": "Canvas"}], "children": [
            {"name": "L", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                   "sizeDelta": [1600, 1200]},
             "components": [{"type": "Text", "fontSize": 1024, "horizontalOverflow": "overflow",
                             "text": "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"}]}]}]})")
                    .ok);
    auto* label = engine.GetScene().Find("UI/L")->GetComponent<ui::Text>();
    auto font = ui::Resources::DefaultFont();
    // Two frames let the layout and the atlas settle before the counters are taken as the state at
    // rest.
    engine.RunFrame();
    engine.RunFrame();
    const auto generation = font->AtlasGeneration();
    const auto layouts = frontend->Ui().LayoutCount();
    const auto version = label->GetMesh().Version();
    for (int i = 0; i < 3; ++i)
        engine.RunFrame();
    EXPECT_EQ(font->AtlasGeneration(), generation);
    EXPECT_EQ(frontend->Ui().LayoutCount(), layouts) << "laid out again at rest";
    EXPECT_EQ(label->GetMesh().Version(), version);
    // Letters without a place in the atlas still have their four vertices, 208 in all, so the ones
    // that are shown don't shift.
    EXPECT_EQ(label->GetMesh().VertexCount(), 4 * 52) << "every letter keeps its room";

    const std::string path = (dir / "atlas.png").string();
    ASSERT_TRUE(frontend->Screenshot(path, error)) << error;
    {
        // Scoped because the second screenshot overwrites the same file and is read into a new
        // picture.
        Picture shot(path);
        ASSERT_TRUE(shot.IsLoaded()) << shot.Error();
        // The first 700 columns cover the start of the line, where the first letter stands.
        EXPECT_GT(shot.CountBright(0, 0, 700, 1200), 50000) << "the A";
    }
    // The z ends the long text and so was among the glyphs left out. The screenshot above has to
    // come first, since a left-out glyph gets its place only after the atlas has been drawn.
    label->SetText("z");
    engine.RunFrame();
    ASSERT_TRUE(frontend->Screenshot(path, error)) << error;
    Picture shot(path);
    ASSERT_TRUE(shot.IsLoaded()) << shot.Error();
    EXPECT_GT(shot.CountBright(0, 0, 700, 1200), 50000) << "the z, left out before";
}

}  // namespace

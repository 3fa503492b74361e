// RichText's refresh and mesh pass on arbitrary text: a label (the first bytes pick its size and
// layout) in a new scene per input, laid out by the UI runtime over a few frames so that inline
// image animations start too.

#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextGenerator.h"
#include "platform/ui/UiRuntime.h"
#include "platform/ui/Utf8.h"
#include "text/RichText.h"

namespace {

// One engine and UI runtime serve all inputs, because the entry point keeps this in a static. An
// input starts from a fresh scene only because the one before it cleared the scene and the
// resource errors at its end. The runtime is built from the engine and the renderer's address, so
// both must stay declared before it.
struct Harness {
    Harness() {
        ui::Screen::Set(1000, 2000, 160);
        ui::Screen::ResetSafeArea();
        ui::Resources::SetAssetsDir({});
        ui::Resources::SetDefaultFont("default.ttf");
    }
    // Scene objects go first, while the runtime still exists, then the runtime, while the engine
    // and renderer it was given are alive. Member order alone would destroy the runtime before the
    // engine that holds the scene.
    ~Harness() {
        engine.GetScene().Clear();
        runtime.reset();
    }
    fuzz::FakeRenderer renderer;
    engine::Engine engine{std::make_unique<engine::FixedStepClock>(0.1)};
    std::unique_ptr<ui::UiRuntime> runtime = std::make_unique<ui::UiRuntime>(engine, &renderer);
};

// N comes from the array, so a list can grow without other edits, but that changes which choice an
// existing input's byte picks.
template <class T, size_t N>
T From(fuzz::Input& input, const T (&choices)[N]) {
    return choices[input.Pick(static_cast<int>(N))];
}

// Choices are pasted in as JSON text: sizes and spacing bare, overflow modes inside quotes. Picks
// 1 and 0 for the sides give a sizeDelta of [50, 400].
std::string LabelScene(fuzz::Input& input) {
    static constexpr const char* kSides[] = {"400", "50", "1000", "5", "0"};
    static constexpr const char* kFontSizes[] = {"10", "14", "1", "37"};
    static constexpr const char* kHorizontal[] = {"wrap", "overflow"};
    static constexpr const char* kVertical[] = {"truncate", "overflow"};
    static constexpr const char* kSpacings[] = {"1", "0", "2.5"};
    const std::string width = From(input, kSides);
    const std::string height = From(input, kSides);
    return std::string(R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}],
        "children": [{"name": "L", "rect": {"sizeDelta": [)") +
           width + ", " + height + R"(]}, "components": [{"type": "RichText", "fontSize": )" +
           From(input, kFontSizes) + R"(, "horizontalOverflow": ")" + From(input, kHorizontal) +
           R"(", "verticalOverflow": ")" + From(input, kVertical) + R"(", "lineSpacing": )" +
           From(input, kSpacings) + "}]}]}]}";
}

// Counts code points, not bytes, to match the mesh's quads: a two-byte letter counts once.
int CodePoints(std::string_view text) {
    return static_cast<int>(ui::DecodeUtf8(text).size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    engine::Scene& scene = harness.engine.GetScene();
    fuzz::Input input(data, size);
    const std::string sceneText = LabelScene(input);
    // Reads the picked mode back from the scene text, so the spacing must match what LabelScene
    // writes. The key is part of the search because horizontalOverflow can hold the same value.
    const bool overflow = sceneText.find(R"("verticalOverflow": "overflow")") != std::string::npos;
    const engine::LoadResult loaded = scene.LoadFromText(sceneText, "fuzz");
    fuzz::Check(loaded.ok, "the label's scene loads");
    // The path follows the object names in LabelScene; renaming one there means changing it here.
    auto* label = scene.Find("UI/L")->GetComponent<RichText>();

    const std::string text(input.Rest());
    label->SetText(text);
    fuzz::Check(label->GetText() == text, "the label keeps its text as written");
    // Images go only where the layout makes a placeholder for the tag.
    const std::u32string output = ui::DecodeUtf8(label->OutputText());
    // Must run before any frame, as the mesh pass empties this list. An index names the last
    // vertex of a character's quad: 11 is character 2, vertex 3. The bound is tested before
    // substr, which throws past the end.
    for (int v : label->ImagesVertexIndex()) {
        const size_t at = static_cast<size_t>(v / 4);
        fuzz::Check(v % 4 == 3 && at < output.size() &&
                        ui::TextGenerator::QuadPlaceholderLength(
                            std::u32string_view(output).substr(at)) > 0,
                    "an image sits on a placeholder");
    }
    for (int frame = 0; frame < 4; ++frame)
        harness.engine.RunFrame();

    const int outputLength = CodePoints(label->OutputText());
    const int vertices = label->GetMesh().VertexCount();
    fuzz::Check(vertices % 4 == 0 && vertices <= 4 * outputLength,
                "at most four vertices per code point of the output text");
    if (overflow) {
        fuzz::Check(vertices == 4 * outputLength,
                    "without truncation every code point of the output text has its quad");
    }
    fuzz::Check(label->ImagesVertexIndex().empty(), "the mesh pass placed every inline image");
    // Both indices are inclusive vertex numbers: characters 2 to 4 give 8 and 19, and an empty
    // link at character 2 gives 8 and 7.
    for (const HrefInfo& link : label->HrefInfos()) {
        fuzz::Check(link.startIndex >= 0 && link.startIndex % 4 == 0 &&
                        link.endIndex >= link.startIndex - 1 && link.endIndex < 4 * outputLength,
                    "a link's vertices are those of output characters");
        // With truncation the mesh can end before a link: at 8 vertices, a link starting at 8 has
        // no boxes.
        fuzz::Check(link.boxes.empty() == (link.startIndex >= vertices),
                    "a link has boxes exactly when its first character is laid out");
    }

    scene.Clear();
    ui::Resources::ClearErrors();
    return 0;
}

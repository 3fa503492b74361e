// Shows the UI test scene, headless or in a window: for pictures of the UI and for a look at it
// under Xvfb. Exit status: 0 done, 1 the screenshot failed, 2 bad arguments or data.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/localization/LocalizedBehaviour.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/TextMeshLabel.h"

namespace {

// Writes its phrase, in the current language, into the text-mesh label beside it.
class LocalizedCaption : public localization::LocalizedBehaviour {
    ENGINE_COMPONENT(LocalizedCaption)

protected:
    // With no translation the caption falls back to the phrase itself, and an object that has no
    // TextMeshLabel is left as it is.
    void UpdateTranslation(const std::optional<localization::Translation>& translation) override {
        if (auto* label = GetComponent<ui::TextMeshLabel>())
            label->SetText(translation ? translation->text : Phrase());
    }
};
ENGINE_REGISTER_COMPONENT(LocalizedCaption);

// Accepts a whole decimal number and nothing else: from_chars takes no leading space or plus sign,
// and the check of *end refuses trailing text. For "12x" it stops at the x and returns false,
// though out already holds 12, so callers must not use out after a failure.
bool ParseInt(const char* text, int& out) {
    auto [end, ec] = std::from_chars(text, text + std::strlen(text), out);
    return ec == std::errc() && *end == '\0';
}

int Usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nusage: ui-scene-driver [--headless] [--size WxH] [--assets DIR] [--lang "
                 "NAME] [--frames N]\n"
                 "                       [--no-vsync] [--screenshot FILE]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ui::FrontendOptions options;
    options.width = 540;
    options.height = 960;
    options.assetsDir = ADDON_SOURCE_DIR "/tests/data/ui-scene";
    options.title = "UI test scene";
    std::string screenshot;
    int frames = -1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Steps i past the value so that the loop doesn't read it as an option. Null means the
        // option was the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--no-vsync") {
            options.vsync = false;
        } else if (arg == "--size") {
            const char* v = value();
            std::string s = v ? v : "";
            size_t x = s.find('x');
            // For 540x960, x is 3 and the two halves are 540 and 960. A second x, as in 1x2x3,
            // leaves 2x3 for the height, which ParseInt refuses.
            if (x == std::string::npos || !ParseInt(s.substr(0, x).c_str(), options.width) ||
                !ParseInt(s.substr(x + 1).c_str(), options.height) || options.width <= 0 ||
                options.height <= 0) {
                return Usage("--size: expected WxH");
            }
        } else if (arg == "--assets") {
            const char* v = value();
            if (!v)
                return Usage("--assets: a folder is missing");
            options.assetsDir = v;
        } else if (arg == "--lang") {
            const char* v = value();
            if (!v)
                return Usage("--lang: a language is missing");
            options.language = v;
        } else if (arg == "--frames") {
            const char* v = value();
            if (!v || !ParseInt(v, frames) || frames < 0)
                return Usage("--frames: expected a count");
        } else if (arg == "--screenshot") {
            const char* v = value();
            if (!v)
                return Usage("--screenshot: a file name is missing");
            screenshot = v;
        } else {
            return Usage(("unknown argument '" + arg + "'").c_str());
        }
    }
    // Headless runs a few fixed steps; a window runs until it is closed unless told otherwise.
    if (frames < 0)
        frames = options.headless ? 3 : 0;

    std::unique_ptr<engine::Clock> clock;
    if (options.headless) {
        clock = std::make_unique<engine::FixedStepClock>(1.0 / 60);
    } else {
        clock = std::make_unique<engine::RealClock>();
    }
    engine::Engine engine(std::move(clock));
    std::string error;
    auto frontend = ui::Frontend::Create(engine, options, error);
    if (!frontend) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    auto loaded = engine.GetScene().LoadFromFile(options.assetsDir + "/scene.json");
    if (!loaded.ok) {
        std::fprintf(stderr, "%s\n", loaded.error.c_str());
        return 2;
    }
    // A scene that loaded without error can still have an asset error, so this is asked separately
    // and before any frame is run.
    if (auto assetError = frontend->AssetError()) {
        std::fprintf(stderr, "%s\n", assetError->c_str());
        return 2;
    }
    // The default above has replaced a negative count, so the cast to unsigned is exact; 0 sets no
    // frame limit.
    engine.RunUntilQuit(static_cast<std::uint64_t>(frames));
    int status = 0;
    // The picture is taken after the last frame, while frontend and scene still exist. A failure
    // sets the status without returning, so that the teardown below still runs.
    if (!screenshot.empty() && !frontend->Screenshot(screenshot, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        status = 1;
    }
    // The frontend goes before the scene is emptied, and both before the engine, which is
    // destroyed on return. Left to the destructors, the frontend would still be there during
    // Clear.
    frontend.reset();
    engine.GetScene().Clear();
    return status;
}

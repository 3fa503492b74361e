/*
 * Turns the program's arguments into one options structure, or into the message for the first
 * mistake found. A single pass goes through the arguments; each option that takes a value consumes
 * the next argument and is checked on the spot, with small helpers for numbers, sizes, lists and
 * field overrides. Rules that involve two options wait until the pass is over, so the order of
 * options on the command line doesn't matter to them. Nothing here touches the disk: whether a
 * folder or file exists is found out later, when the run uses it.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace {

// The whole text must be one decimal number: for "540px" from_chars stops at the p, so the end
// doesn't match and the text is refused, as are an empty text, a leading plus or space and a
// number too large for int. A number below `min` fails too but has already been written to `out`,
// so callers must not use `out` after a failure.
bool ParseInt(const std::string& text, int& out, int min) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= min;
}

// Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because "960x2" is
// not a whole number. `w` may already be changed when the height fails.
bool ParseSize(const std::string& text, int& w, int& h) {
    size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), w, 1) &&
           ParseInt(text.substr(x + 1), h, 1);
}

// Keeps empty parts, so the callers see a stray separator: "1,,2" gives three parts, a trailing
// comma adds an empty last one, and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        // Without a further separator `at` is npos and the count becomes huge; substr cuts it off
        // at the end of the text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return parts;
}

}  // namespace

// Limits and defaults are spelled out by hand here, such as the 8192 that ParseCommandLine has as
// kMaxSide, so a change there needs the same change in this text.
const char* UsageText() {
    return "Usage: addon-showcase [--headless] [--size WxH] [--dpi N] [--safe-area X,Y,W,H]\n"
           "                      [--data-dir DIR] [--assets DIR | --showcase DIR]\n"
           "                      [--minecraft-dir DIR | --no-minecraft] [--ads "
           "KEY=VALUE[,KEY=VALUE]...]\n"
           "                      [--lang English|Russian] [--set "
           "[OBJECT:]COMPONENT.FIELD=VALUE]...\n"
           "                      [--fixed-step SECONDS] [--frames N] [--script FILE]\n"
           "                      [--log-file FILE] [--screenshot FILE] [--bridge desktop|jni]\n"
           "\n"
           "  --headless        no window; render only for screenshots\n"
           "  --size WxH        screen size in pixels, at most 8192 a side (default 540x960)\n"
           "  --dpi N           screen density (default 240)\n"
           "  --safe-area ...   the part of the screen free of notches and bars, in pixels\n"
           "                    from the lower-left corner, inside the screen (default: all)\n"
           "  --data-dir DIR    persistent data folder (default ~/.local/share/<app id>)\n"
           "  --assets DIR      read-only asset folder (default: beside the binary)\n"
           "  --showcase DIR    run on a showcase folder, bundled into <data dir>/showcase-assets\n"
           "  --version         print the app's name and version\n"
           "  --minecraft-dir   the game's folder (default <data dir>/minecraft)\n"
           "  --no-minecraft    act as if the game were not installed\n"
           "  --ads ...         simulated ad networks: primary, secondary = fill|nofill;\n"
           "                    latency = seconds; viewer = watch|skip|close; show-time = seconds\n"
           "  --lang NAME       start in this language, over the saved choice\n"
           "  --set ...         override a serialized field of a component\n"
           "  --fixed-step S    advance game time by S seconds each frame (0.001 to 1)\n"
           "  --frames N        quit after N frames (a headless run without a script runs 1);\n"
           "                    a script still running then fails the run\n"
           "  --script FILE     drive the app, one command a line: tap PATH, back (Escape,\n"
           "                    Android's back), resize WxH, wait SECONDS, screenshot FILE,\n"
           "                    expect-visible|expect-hidden PATH, expect-input|expect-no-input\n"
           "                    PATH (a tap can reach it or what it holds), expect-log TEXT, quit\n"
           "  --log-file FILE   also write the log as JSON lines\n"
           "  --screenshot FILE write a PNG of the last frame\n"
           "  --bridge KIND     the phone's side: desktop (C++ stand-ins, the default) or jni\n"
           "                    (the app's Java side in a Java VM, its jar beside the binary)\n"
           "\n"
           "       addon-showcase publish VERB ...   tools for a showcase's publisher (publish "
           "--help)\n"
           "\n"
           "Exit status: 0 done, 1 an expectation failed or the script did not finish\n"
           "(whatever ended the run: --frames, a signal, a closed window), 2 bad arguments,\n"
           "scene or data, or a screenshot or log file that can't be written (only a\n"
           "regular file is written).\n";
}

// Cuts from the outside in: "Menu/Title:Label.text=a=b" first gives the value "a=b", then the
// object path "Menu/Title", then the component "Label" and the field "text". Splitting at the
// first equals sign lets the value hold more of them, or colons and dots; it may also be empty. On
// failure `out` can be partly filled.
bool ParseFieldOverride(const std::string& text, engine::FieldOverride& out) {
    size_t equals = text.find('=');
    if (equals == std::string::npos)
        return false;
    std::string target = text.substr(0, equals);
    out.value = text.substr(equals + 1);
    size_t colon = target.find(':');
    if (colon != std::string::npos) {
        // The path is removed before the search for the dot, so an object's name may contain dots.
        out.objectPath = target.substr(0, colon);
        target = target.substr(colon + 1);
        // An empty path means that no object was named, so ":Label.text=a" must not pass as an
        // override for one.
        if (out.objectPath.empty())
            return false;
    }
    size_t dot = target.find('.');
    if (dot == std::string::npos)
        return false;
    out.componentType = target.substr(0, dot);
    out.field = target.substr(dot + 1);
    return !out.componentType.empty() && !out.field.empty();
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineResult result;
    auto& o = result.options;
    auto fail = [&](std::string message) {
        result.ok = false;
        result.error = std::move(message);
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves the loop's own index forward, so the value isn't read again as an option. The next
        // argument is taken whatever it looks like: "--script --headless" names a script called
        // "--headless". At the end of the arguments it returns false and leaves `out` alone.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        // Only noted here; the pass goes on, so a mistake in a later argument still fails.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--showcase") {
            if (!value(o.showcaseDir) || o.showcaseDir.empty())
                return fail("--showcase needs a showcase folder");
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--no-minecraft") {
            o.noMinecraft = true;
        } else if (arg == "--size") {
            // The largest screens are 8K; a frame of 8192 x 8192 is already 256 MiB.
            constexpr int kMaxSide = 8192;
            if (!value(v) || !ParseSize(v, o.width, o.height))
                return fail("--size needs WxH, e.g. 540x960");
            if (o.width > kMaxSide || o.height > kMaxSide)
                return fail("--size: each side can be at most " + std::to_string(kMaxSide) +
                            " pixels");
        } else if (arg == "--dpi") {
            if (!value(v) || !ParseInt(v, o.dpi, 1))
                return fail("--dpi needs a positive whole number");
        } else if (arg == "--safe-area") {
            // A missing value becomes an empty list, which the count check refuses before any part
            // is accessed. The origin may be 0, but the width and height must be at least 1.
            auto parts = value(v) ? Split(v, ',') : std::vector<std::string>{};
            SafeAreaOption area;
            if (parts.size() != 4 || !ParseInt(parts[0], area.x, 0) ||
                !ParseInt(parts[1], area.y, 0) || !ParseInt(parts[2], area.width, 1) ||
                !ParseInt(parts[3], area.height, 1)) {
                return fail("--safe-area needs X,Y,W,H");
            }
            o.safeArea = area;
        } else if (arg == "--data-dir") {
            if (!value(o.dataDir) || o.dataDir.empty())
                return fail("--data-dir needs a folder");
        } else if (arg == "--assets") {
            if (!value(o.assetsDir) || o.assetsDir.empty())
                return fail("--assets needs a folder");
        } else if (arg == "--minecraft-dir") {
            if (!value(o.minecraftDir) || o.minecraftDir.empty())
                return fail("--minecraft-dir needs a folder");
        } else if (arg == "--ads") {
            if (!value(v))
                return fail("--ads needs KEY=VALUE[,KEY=VALUE]...");
            // Only the form is checked here; RunApp has the pairs interpreted later. Repeated
            // --ads options add to the same list in order, and an empty value passes, but a
            // trailing comma fails because it leaves an empty pair.
            for (const std::string& pair : Split(v, ',')) {
                size_t equals = pair.find('=');
                if (equals == std::string::npos || equals == 0)
                    return fail("--ads: '" + pair + "' is not KEY=VALUE");
                o.ads.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
            }
        } else if (arg == "--lang") {
            if (!value(o.language) || (o.language != "English" && o.language != "Russian")) {
                return fail("--lang needs English or Russian");
            }
        } else if (arg == "--set") {
            engine::FieldOverride override;
            if (!value(v) || !ParseFieldOverride(v, override)) {
                return fail("--set needs [OBJECT:]COMPONENT.FIELD=VALUE");
            }
            o.overrides.push_back(std::move(override));
        } else if (arg == "--fixed-step") {
            double step = 0;
            if (!value(v))
                return fail("--fixed-step needs seconds");
            // from_chars also accepts "inf" and "nan". A NaN would slip through both range
            // comparisons, which are false for it, hence the isfinite test.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), step);
            // Below a millisecond a scripted wait takes millions of frames to end.
            if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(step) ||
                step < kMinFixedStep || step > kMaxFixedStep) {
                return fail("--fixed-step needs seconds between 0.001 and 1");
            }
            o.fixedStep = step;
        } else if (arg == "--frames") {
            int frames = 0;
            // Zero is refused because RunApp reads 0 as no frame count given.
            if (!value(v) || !ParseInt(v, frames, 1))
                return fail("--frames needs a positive whole number");
            o.frames = static_cast<unsigned long long>(frames);
        } else if (arg == "--script") {
            if (!value(o.script) || o.script.empty())
                return fail("--script needs a file");
        } else if (arg == "--log-file") {
            if (!value(o.logFile) || o.logFile.empty())
                return fail("--log-file needs a file");
        } else if (arg == "--bridge") {
            // RunApp compares only with "jni" and takes the desktop bridge otherwise, so a
            // misspelled kind has to be stopped here.
            if (!value(o.bridge) || (o.bridge != "desktop" && o.bridge != "jni"))
                return fail("--bridge needs desktop or jni");
        } else if (arg == "--screenshot") {
            if (!value(o.screenshot) || o.screenshot.empty())
                return fail("--screenshot needs a file");
        } else {
            return fail("unknown option '" + arg + "'");
        }
    }
    if (!o.showcaseDir.empty() && !o.assetsDir.empty())
        return fail("--showcase and --assets exclude each other");
    if (o.noMinecraft && !o.minecraftDir.empty())
        return fail("--minecraft-dir and --no-minecraft exclude each other");
    // A safe area beyond the screen lays the content out where no one can see or tap it.
    if (o.safeArea) {
        // Checked after the pass because --size may follow --safe-area. On a 540x960 screen
        // 0,40,540,900 fits, as 40 + 900 is 940, while 0,80,540,900 reaches 980 and fails. The
        // sums are made in long long, since two large int values could overflow.
        const SafeAreaOption& a = *o.safeArea;
        if (static_cast<long long>(a.x) + a.width > o.width ||
            static_cast<long long>(a.y) + a.height > o.height) {
            return fail("--safe-area: " + std::to_string(a.x) + "," + std::to_string(a.y) + "," +
                        std::to_string(a.width) + "," + std::to_string(a.height) +
                        " doesn't lie within the " + std::to_string(o.width) + "x" +
                        std::to_string(o.height) + " screen");
        }
    }
    return result;
}

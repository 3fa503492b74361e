/*
 * Draws one PNG for each language, screen size and main screen. Each pair of language and size
 * gets a scene of its own and a folder, then the screens are shown, scrolled to the top and
 * captured in turn. The first failure ends the run, and the paths listed until then stay in the
 * list.
 */
#include "app/PublishShots.h"

#include <cctype>
#include <cstdio>
#include <system_error>

namespace publish {

namespace fs = std::filesystem;

std::string LanguageCode(const std::string& language) {
    if (language == "English")
        return "en";
    if (language == "Russian")
        return "ru";
    std::string code;
    // tolower is undefined for negative values, and bytes above 127 are negative where char is
    // signed, hence the cast.
    for (char c : language)
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return code;
}

namespace {

// The main screens a store page shows, in the order a person meets them.
struct StoreScreen {
    // Goes into the file name, while `field` is what the scene is asked for.
    const char* name;
    const char* field;
};
constexpr StoreScreen kStoreScreens[] = {{"menu", "mainMenuScreen"},
                                         {"description", "descriptionScreen"},
                                         {"screenshots", "screenshotsScreen"},
                                         {"manual", "helpScreen"}};

}  // namespace

bool WriteStoreShots(const ShotsOptions& options, std::vector<fs::path>& written,
                     std::string& error) {
    for (const std::string& language : options.languages) {
        for (const look::ScreenSize& size : options.sizes) {
            look::LookOptions o;
            o.assetsDir = options.assetsDir;
            o.width = size.width;
            o.height = size.height;
            o.language = language;
            look::SceneLook look(o);
            if (!look.IsLoaded()) {
                error = look.Where() + ": the scene can't be laid out: " + look.Error();
                return false;
            }
            const fs::path folder =
                options.out / LanguageCode(language) /
                (std::to_string(size.width) + "x" + std::to_string(size.height));
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (ec) {
                error = std::string("'").append(folder.string()).append("' can't be made: ") +
                        ec.message();
                return false;
            }
            // Starts over in each folder and is raised before use: 01-menu.png up to
            // 04-manual.png.
            int number = 0;
            for (const StoreScreen& screen : kStoreScreens) {
                look.HideAds();
                if (!look.Show({screen.field})) {
                    error = look.Where() + ": the scene has no " + screen.field;
                    return false;
                }
                // Position 1 is the top. This also runs the layout for the screen just shown,
                // before it is captured.
                look.ScrollShown(1);
                char name[64];
                std::snprintf(name, sizeof name, "%02d-%s.png", ++number, screen.name);
                const fs::path file = folder / name;
                if (!look.Screenshot(file.string(), error))
                    return false;
                written.push_back(file);
            }
        }
    }
    return true;
}

}  // namespace publish

// `publish shots`: the main screens drawn per language and per size, under the names the stores'
// upload expects, each a picture of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/PublishShots.h"
#include "backends/png/Png.h"
#include "platform/storage/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Has WriteStoreShots draw the store pictures into a temporary folder and checks the list of files
// it returns. The first test compares their names in order, then decodes each file to check its
// size and to see that no two show the same pixels. The second gives an assets folder that doesn't
// exist and expects an error and an empty list.
TEST(PublishShots, EachLanguageAndSizeGetsTheFourMainScreensEachDrawnAsItself) {
    storage_test::TempDir dir;
    publish::ShotsOptions options;
    options.assetsDir = ADDON_BUNDLED_ASSETS;
    // One tall and one wide size. Two languages, two sizes and four screens make the 16 names
    // below.
    options.sizes = {{360, 640}, {600, 480}};
    options.out = dir / "out";
    std::vector<fs::path> written;
    std::string error;
    ASSERT_TRUE(publish::WriteStoreShots(options, written, error)) << error;

    std::vector<std::string> names;
    for (const fs::path& file : written)
        names.push_back(fs::relative(file, options.out).string());
    // The order is part of the check: language first, then size as given in the options, then
    // screen.
    const std::vector<std::string> expected = {
        "en/360x640/01-menu.png",        "en/360x640/02-description.png",
        "en/360x640/03-screenshots.png", "en/360x640/04-manual.png",
        "en/600x480/01-menu.png",        "en/600x480/02-description.png",
        "en/600x480/03-screenshots.png", "en/600x480/04-manual.png",
        "ru/360x640/01-menu.png",        "ru/360x640/02-description.png",
        "ru/360x640/03-screenshots.png", "ru/360x640/04-manual.png",
        "ru/600x480/01-menu.png",        "ru/600x480/02-description.png",
        "ru/600x480/03-screenshots.png", "ru/600x480/04-manual.png"};
    EXPECT_EQ(names, expected);

    std::set<std::size_t> pictures;  // by a hash of their pixels
    for (size_t i = 0; i < written.size(); ++i) {
        png::Picture picture;
        // A picture that can't be decoded has no pixels to compare, so the test stops there.
        ASSERT_TRUE(png::Decode(written[i].string(), {}, picture, error)) << error;
        const bool tall = names[i].find("360x640") != std::string::npos;
        EXPECT_EQ(picture.width, tall ? 360 : 600) << names[i];
        EXPECT_EQ(picture.height, tall ? 640 : 480) << names[i];
        // Equal hashes collapse into one entry, so the set reaches 16 only if all pictures differ.
        pictures.insert(std::hash<std::string_view>{}(std::string_view(
            reinterpret_cast<const char*>(picture.rgba.data()), picture.rgba.size())));
    }
    // No screen is another's picture, and the languages differ on every one.
    EXPECT_EQ(pictures.size(), written.size());
}

TEST(PublishShots, AnAssetFolderWithoutTheSceneIsAnErrorNotAnEmptyFolder) {
    storage_test::TempDir dir;
    publish::ShotsOptions options;
    options.assetsDir = (dir / "nothing").string();
    options.sizes = {{360, 640}};
    options.out = dir / "out";
    std::vector<fs::path> written;
    std::string error;
    // The output folder is valid here, so the failure must come from the assets.
    EXPECT_FALSE(publish::WriteStoreShots(options, written, error));
    EXPECT_NE(error.find("the scene can't be laid out"), std::string::npos) << error;
    EXPECT_TRUE(written.empty());
}

}  // namespace

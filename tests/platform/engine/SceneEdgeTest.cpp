// The scene file's size limit at the edge and one past it, as a text and as a file.

#include <gtest/gtest.h>

#include <string>

#include "EngineTestSupport.h"
#include "platform/engine/Scene.h"
#include "platform/storage/TempDir.h"

namespace {

using enginetest::TestEngine;

// A scene of one object, padded with trailing spaces to exactly `bytes` bytes.
std::string SceneOfSize(std::size_t bytes) {
    const std::string scene = R"({"objects": [{"name": "Edge"}]})";
    return scene + std::string(bytes - scene.size(), ' ');
}

TEST(SceneEdge, AFileOfExactlyTheLimitLoadsAndOneByteMoreIsRefused) {
    storage_test::TempDir dir;
    const std::string path = (dir / "scene.json").string();
    for (std::size_t bytes : {engine::Scene::kMaxFileBytes, engine::Scene::kMaxFileBytes + 1}) {
        const bool fits = bytes <= engine::Scene::kMaxFileBytes;
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        const std::string text = SceneOfSize(bytes);
        storage_test::WriteText(path, text);
        for (bool fromFile : {false, true}) {
            TestEngine t;
            const auto result = fromFile ? t.Scene().LoadFromFile(path)
                                         : t.Scene().LoadFromText(text, "scene.json");
            EXPECT_EQ(result.ok, fits) << result.error;
            EXPECT_EQ(t.Scene().Find("Edge") != nullptr, fits);
            if (!fits) {
                EXPECT_NE(result.error.find("larger than 4 MiB"), std::string::npos)
                    << result.error;
            }
        }
    }
}

}  // namespace

// The scene file loader on arbitrary text, with every component type of the app registered. The
// creation and enable steps of a loaded file run as in the app; no frame runs after them.

#include <memory>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "platform/engine/Application.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace {

// A loaded file's object is in the scene as the file has it: its name, its components' types in
// the file's order, and its children in theirs. Creation steps may add components, children and
// root objects of their own, after the file's.
void CheckBuilt(const nlohmann::json& node, const engine::GameObject& object) {
    fuzz::Check(object.Name() == node.at("name").get<std::string>(), "an object has its name");
    const auto& built = object.Components();
    if (auto it = node.find("components"); it != node.end()) {
        fuzz::Check(built.size() >= it->size(), "an object has every component of the file");
        for (size_t i = 0; i < it->size(); ++i) {
            fuzz::Check(built[i]->TypeName() == (*it)[i].at("type").get<std::string>(),
                        "components come in the file's order");
        }
    }
    if (auto it = node.find("children"); it != node.end()) {
        const auto& children = object.Children();
        fuzz::Check(children.size() >= it->size(), "an object has every child of the file");
        for (size_t i = 0; i < it->size(); ++i)
            CheckBuilt((*it)[i], *children[i]);
    }
}

struct Harness {
    Harness() { engine::Application::SetPersistentDataPath(folder.Path().string()); }
    // The data folder outlives the engine: components may save their state as they go.
    fuzz::TempFolder folder;
    engine::Engine engine{std::make_unique<engine::FixedStepClock>(0.05)};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    engine::Scene& scene = harness.engine.GetScene();
    const std::string_view text = fuzz::AsText(data, size);
    engine::LoadResult result = scene.LoadFromText(text, "fuzz");
    if (!result.ok) {
        fuzz::Check(!result.error.empty(), "a failed load says why");
        fuzz::Check(scene.Roots().empty() && scene.AllComponents().empty(),
                    "nothing of a failed file stays in the scene");
    } else {
        for (engine::Component* component : scene.AllComponents()) {
            for (std::string_view required : component->RequiredComponents()) {
                bool present = false;
                for (const auto& other : component->GetGameObject().Components())
                    present = present || other->TypeName() == required;
                fuzz::Check(present, "a loaded component has the components it requires");
            }
        }
        const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
        fuzz::Check(!file.is_discarded(), "a loaded file is JSON");
        const auto& objects = file.at("objects");
        fuzz::Check(scene.Roots().size() >= objects.size(),
                    "every root object of the file is built");
        for (size_t i = 0; i < objects.size(); ++i)
            CheckBuilt(objects[i], *scene.Roots()[i]);
    }
    scene.Clear();
    // What one input's components saved must not steer the next input.
    harness.folder.Empty();
    engine::Application::SetPersistentDataPath(harness.folder.Path().string());
    engine::Application::ResetQuit();
    return 0;
}

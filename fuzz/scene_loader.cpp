// The scene file loader on arbitrary text, with every component type of the app registered. The
// creation and enable steps of a loaded file run as in the app; no frame runs after them.

#include <memory>

#include "FuzzSupport.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace {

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
    engine::LoadResult result = scene.LoadFromText(fuzz::AsText(data, size), "fuzz");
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
    }
    scene.Clear();
    // What one input's components saved must not steer the next input.
    harness.folder.Empty();
    engine::Application::SetPersistentDataPath(harness.folder.Path().string());
    engine::Application::ResetQuit();
    return 0;
}

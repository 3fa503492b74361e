/*
 * Gives the engine tests a component that logs its own lifecycle and an engine on a fixed-step
 * clock, so that a test can run frames and compare the exact order of steps.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace enginetest {

// Records every lifecycle step of every Recorder into one shared journal, as "name:step".
inline std::vector<std::string>& Journal() {
    // A local static of an inline function is one object in the whole program, so all sources that
    // include this share it.
    static std::vector<std::string> journal;
    return journal;
}

class Recorder : public engine::Component {
    ENGINE_COMPONENT(Recorder)

public:
    std::string label = "r";
    int updates = 0;

    void Reflect(engine::FieldVisitor& v) override { v.Field("label", label); }

protected:
    void OnCreate() override { Journal().push_back(label + ":create"); }
    void OnEnable() override { Journal().push_back(label + ":enable"); }
    void OnStart() override { Journal().push_back(label + ":start"); }
    void OnUpdate() override {
        ++updates;
        Journal().push_back(label + ":update");
    }
    void OnDisable() override { Journal().push_back(label + ":disable"); }
    void OnDestroy() override { Journal().push_back(label + ":destroy"); }
};

struct TestEngine {
    explicit TestEngine(double step = 0.02)
        : engine(std::make_unique<engine::FixedStepClock>(step)) {
        // The journal outlives each test, so a new engine begins by emptying it.
        Journal().clear();
    }
    engine::Scene& Scene() { return engine.GetScene(); }
    engine::Engine engine;
};

}  // namespace enginetest

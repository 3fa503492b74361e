/*
 * Drives the engine frame by frame and checks the order and timing of what follows: component
 * steps, destruction, frame tasks, posted work, events, scene loading, overrides, button calls and
 * pacing. Small components declared here write to the shared journal or keep counters and times,
 * which a test compares after a known number of frames. Under TestEngine the clock moves by a
 * fixed step, so frame numbers and times can be worked out in advance. The tests that measure real
 * time assert bounds instead, because a busy machine shifts the figures.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/DoWithDelay.h"
#include "platform/engine/Application.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Event.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Button.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

using namespace enginetest;
using engine::GameObject;
using engine::Handle;

// Scene texts below name this type in their "type" entries, which go through the registry. Types
// added only with AddComponent, such as TaskHost, have no such line.
ENGINE_REGISTER_COMPONENT(Recorder);

namespace {

// Takes its target's label at the moment of its own creation step, so the result tells how far
// binding had come: "none" for an unbound reference, "r" for a target whose fields were not yet
// set, the label from the file otherwise.
struct Reader : engine::Component {
    ENGINE_COMPONENT(Reader)
public:
    Handle<Recorder> target;
    std::string seen;
    void Reflect(engine::FieldVisitor& v) override { v.Field("target", target); }
    void OnCreate() override { seen = target ? target->label : "none"; }
};
ENGINE_REGISTER_COMPONENT(Reader);

// Has a reference but no per-frame step, which serves two tests: the one on HasUpdateStep and the
// one on references that can't be resolved.
struct Holder : engine::Component {
    ENGINE_COMPONENT(Holder)
    Handle<Recorder> target;
    void Reflect(engine::FieldVisitor& v) override { v.Field("target", target); }
};
ENGINE_REGISTER_COMPONENT(Holder);

struct Target : engine::Component {
    ENGINE_COMPONENT(Target)
    int calls = 0;
    void Reflect(engine::FieldVisitor& v) override {
        // The name given here is what an "operation" entry in a Button's onClick list refers to;
        // the lambda works on this instance, so the count shows which object was hit.
        v.Operation("Hit", [this] { ++calls; });
    }
};
ENGINE_REGISTER_COMPONENT(Target);

// Gives the expected steps the same type as Journal(), so the two compare directly. The call's
// parentheses also keep the commas of the list within one macro argument.
std::vector<std::string> Steps(std::initializer_list<const char*> steps) {
    return std::vector<std::string>(steps.begin(), steps.end());
}

// The order is depth first: both components of A, then those of its child B. Each component is
// created and enabled before the next one is created, whereas in the first frame all starts come
// before any update.
TEST(Lifecycle, SceneLoadCreatesAndEnablesInFileOrderThenStartsBeforeFirstUpdate) {
    TestEngine t;
    auto result = t.Scene().LoadFromText(R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder", "label": "a1"}, {"type": "Recorder", "label": "a2"}],
         "children": [{"name": "B", "components": [{"type": "Recorder", "label": "b"}]}]}
    ]})");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Journal(),
              Steps({"a1:create", "a1:enable", "a2:create", "a2:enable", "b:create", "b:enable"}));
    // Emptied so that the second comparison holds only what the first frame adds.
    Journal().clear();
    t.engine.RunFrame();
    EXPECT_EQ(Journal(),
              Steps({"a1:start", "a2:start", "b:start", "a1:update", "a2:update", "b:update"}));
}

TEST(Lifecycle, FieldsAndReferencesAreBoundBeforeAnyCreationStep) {
    // A component whose creation step reads a reference to an object later in the file.
    TestEngine t;
    auto result = t.Scene().LoadFromText(R"({"objects": [
        {"name": "R", "components": [{"type": "Reader", "target": "Later"}]},
        {"name": "Later", "components": [{"type": "Recorder", "label": "late"}]}
    ]})");
    ASSERT_TRUE(result.ok) << result.error;
    // Reader comes first in the file, so "late" proves that both its reference and the label of
    // the later object were set before OnCreate ran.
    EXPECT_EQ(t.Scene().Find("R")->GetComponent<Reader>()->seen, "late");
}

TEST(Lifecycle, AddComponentAtRunTimeCreatesInsideTheCallAndStartsNextFrame) {
    TestEngine t;
    GameObject& object = t.Scene().CreateObject("O");
    auto* r = object.AddComponent<Recorder>();
    // No start step yet: when AddComponent returns, the component is created and enabled, and its
    // start waits for the next frame.
    EXPECT_EQ(Journal(), Steps({"r:create", "r:enable"}));
    t.engine.RunFrame();
    EXPECT_EQ(Journal(), Steps({"r:create", "r:enable", "r:start", "r:update"}));
    EXPECT_EQ(r->updates, 1);
}

// A per-frame step counts wherever it is declared: on the type, on a base between it and
// Component, or on a type that names itself without ENGINE_COMPONENT.
struct CountingBase : engine::Component {
    int updates = 0;

protected:
    void OnUpdate() override { ++updates; }
};
// Declares no step of its own, so its count can grow only if the OnUpdate inherited from
// CountingBase is found.
struct FromBase : CountingBase {
    ENGINE_COMPONENT(FromBase)
};
struct SelfNamed : engine::Component {
    // Written by hand because the type does without ENGINE_COMPONENT.
    std::string_view TypeName() const override { return "SelfNamed"; }
    int updates = 0;

protected:
    void OnUpdate() override { ++updates; }
};

TEST(Lifecycle, EveryPerFrameStepRunsAndTypesWithoutOneAreLeftOut) {
    TestEngine t;
    GameObject& object = t.Scene().CreateObject("O");
    auto* own = object.AddComponent<Recorder>();
    auto* inherited = object.AddComponent<FromBase>();
    auto* selfNamed = object.AddComponent<SelfNamed>();
    auto* none = object.AddComponent<Holder>();
    // Holder is the counterexample: neither it nor a base declared here overrides OnUpdate.
    EXPECT_FALSE(none->HasUpdateStep());
    for (int i = 0; i < 3; ++i)
        t.engine.RunFrame();
    EXPECT_EQ(own->updates, 3);
    EXPECT_EQ(inherited->updates, 3);
    EXPECT_EQ(selfNamed->updates, 3);
    // Only queued here. The component goes at the end of the next frame, so its pointer must not
    // be read after that; the test goes on with the inherited counter, 3 + 2 = 5.
    t.Scene().Destroy(*own);
    t.engine.RunFrame();
    t.engine.RunFrame();
    EXPECT_EQ(inherited->updates, 5) << "one destroyed leaves the others' steps running";
}

TEST(Lifecycle, InactiveObjectIsCreatedOnFirstActivation) {
    TestEngine t;
    GameObject& parent = t.Scene().CreateObject("P");
    // Done before the child exists, so the child is never active in the hierarchy when its
    // component is added, though its own flag was not touched.
    parent.SetActive(false);
    GameObject& child = t.Scene().CreateObject("C", &parent);
    child.AddComponent<Recorder>();
    // A whole frame passes to show that an inactive object gets no start or update step either,
    // not just no creation.
    t.engine.RunFrame();
    EXPECT_TRUE(Journal().empty());
    parent.SetActive(true);
    // Both steps run inside SetActive, without a frame in between.
    EXPECT_EQ(Journal(), Steps({"r:create", "r:enable"}));
    // Deactivation disables but doesn't destroy: the last entry is the disable step, with no
    // destroy step after it.
    parent.SetActive(false);
    EXPECT_EQ(Journal().back(), "r:disable");
}

TEST(Lifecycle, DestructionWaitsForTheEndOfTheFrameAndHandlesThenReportGone) {
    TestEngine t;
    GameObject& object = t.Scene().CreateObject("O");
    // The recorder sits on a child, so its end shows that destroying an object takes its whole
    // subtree along.
    auto* child = &t.Scene().CreateObject("Child", &object);
    Handle<Recorder> recorder = child->AddComponent<Recorder>();
    Handle<GameObject> objectHandle(&object);
    t.engine.RunFrame();
    // Drops the create, enable, start and update entries of the first frame, leaving only what
    // happens after Destroy is asked for.
    Journal().clear();

    t.Scene().Destroy(object);
    EXPECT_TRUE(objectHandle.IsAlive()) << "destruction must wait for the end of the frame";
    EXPECT_TRUE(recorder.IsAlive());
    t.engine.RunFrame();
    EXPECT_FALSE(objectHandle.IsAlive());
    EXPECT_FALSE(recorder.IsAlive());
    // A handle to something destroyed yields null rather than a dangling pointer, so code that
    // keeps handles can test them at any time.
    EXPECT_EQ(recorder.Get(), nullptr);
    // The frame's update still ran before the end-of-frame destruction.
    EXPECT_EQ(Journal(), Steps({"r:update", "r:disable", "r:destroy"}));
    EXPECT_EQ(t.Scene().Find("O"), nullptr);
}

TEST(Lifecycle, DestroyedComponentLeavesItsObject) {
    TestEngine t;
    GameObject& object = t.Scene().CreateObject("O");
    auto* recorder = object.AddComponent<Recorder>();
    t.Scene().Destroy(*recorder);
    // Carries out the queued destruction directly, with no frame run. That is why the journal has
    // no start or update, yet still has the disable and destroy steps.
    t.Scene().ProcessDestroyed();
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(Journal(), Steps({"r:create", "r:enable", "r:disable", "r:destroy"}));
}

// Asks, when created, for the destruction of its object, itself or its object's parent.
struct Quitter : engine::Component {
    ENGINE_COMPONENT(Quitter)
public:
    std::string what = "object";
    void Reflect(engine::FieldVisitor& v) override { v.Field("what", what); }
    // The request comes while the scene is still being loaded, before any start step. The last
    // branch dereferences Parent(), so with "parent" the component has to sit on an object that
    // has one; the scene below puts it under P.
    void OnCreate() override {
        if (what == "object")
            GetScene().Destroy(GetGameObject());
        else if (what == "self")
            GetScene().Destroy(*this);
        else
            GetScene().Destroy(*GetGameObject().Parent());
    }
    // Must never run: its entry is absent from both expected journals, and one occurrence would
    // break the comparison.
    void OnStart() override { Journal().push_back("quitter:start"); }
};
ENGINE_REGISTER_COMPONENT(Quitter);

TEST(Lifecycle, NoStartStepRunsOnceDestructionIsAskedFor) {
    for (const char* what : {"object", "self", "parent"}) {
        TestEngine t;
        // Quitter stands before Recorder, so destruction has already been asked for when the
        // Recorder is created. It is still created and enabled, as the journal shows.
        auto result = t.Scene().LoadFromText(std::string(R"({"objects": [{"name": "P", "children": [
            {"name": "O", "components": [{"type": "Quitter", "what": ")") +
                                             what + R"("}, {"type": "Recorder"}]}]}]})");
        ASSERT_TRUE(result.ok) << result.error;
        t.engine.RunFrame();
        // With "self" only the Quitter goes and its neighbour lives on to start and update. With
        // "object" or "parent" the Recorder goes too, and since it had not started, it gets
        // neither a start nor an update in its last frame.
        const bool objectGoes = std::string(what) != "self";
        EXPECT_EQ(Journal(), objectGoes ? Steps({"r:create", "r:enable", "r:disable", "r:destroy"})
                                        : Steps({"r:create", "r:enable", "r:start", "r:update"}))
            << what;
    }
}

TEST(Lifecycle, KeepAcrossLoadsSurvivesUnload) {
    TestEngine t;
    GameObject& kept = t.Scene().CreateObject("Kept");
    GameObject& child = t.Scene().CreateObject("Child", &kept);
    child.KeepAcrossSceneLoads();  // marks the root
    t.Scene().CreateObject("Gone");
    // Takes effect within the call: both lookups below follow without a frame or ProcessDestroyed.
    // Child survives because its root does.
    t.Scene().UnloadUnkept();
    EXPECT_NE(t.Scene().Find("Kept/Child"), nullptr);
    EXPECT_EQ(t.Scene().Find("Gone"), nullptr);
}

// Does nothing itself; it is there to own the tasks that tests start.
struct TaskHost : engine::Component {
    ENGINE_COMPONENT(TaskHost)
};

TEST(FrameTasks, RunToFirstWaitInsideStartAndResumeOnTheFixedClock) {
    TestEngine t(0.02);
    auto* host = t.Scene().CreateObject("H").AddComponent<TaskHost>();
    std::vector<std::string> trace;
    // A lambda's captures live in the lambda object, not in the coroutine's own storage. The
    // lambda therefore has a name and stays in scope while the task runs; calling a temporary one
    // would leave the task with dangling captures after its first wait.
    auto task = [&]() -> engine::Task {
        trace.push_back("begin");
        co_await engine::Seconds{0.1f};
        trace.push_back("after 0.1 at frame " + std::to_string(engine::Time::FrameCount()));
        co_await engine::NextFrame{};
        trace.push_back("next frame " + std::to_string(engine::Time::FrameCount()));
    };
    host->StartTask(task());
    // The code up to the first co_await has run before StartTask returned, with no frame yet.
    EXPECT_EQ(trace, Steps({"begin"}));
    for (int i = 0; i < 6; ++i)
        t.engine.RunFrame();
    // Five steps of 0.02 make 0.1, so the wait ends on frame 5, even though 0.1f is slightly more
    // than 0.1 when widened to double. The next wait ends one frame later, on frame 6.
    EXPECT_EQ(trace, Steps({"begin", "after 0.1 at frame 5", "next frame 6"}));
    // A finished task is dropped from the scene's list.
    EXPECT_EQ(t.Scene().Tasks().Count(), 0u);
}

// The shape of the ad wait: a check at once, then one after each 0.1 s wait, giving up once a
// single-precision running sum of 0.1 reaches the limit.
struct PollingWait {
    int checks = 0;
    float waitTime = 0;
    // Negative means it has not given up yet, since game time starts at zero.
    double gaveUpAt = -1;
    // The coroutine reaches its fields through this, so the object must outlive the task.
    engine::Task Run(float limit) {
        const float delay = 0.1f;
        waitTime = 0;
        while (true) {
            // Counted before the limit is tested, so the check that gives up counts too and the
            // number of checks is one more than the number of waits.
            ++checks;
            waitTime += delay;
            if (waitTime >= limit) {
                gaveUpAt = engine::Time::Now();
                co_return;
            }
            co_await engine::Seconds{delay};
        }
    }
};

TEST(FrameTasks, PollingWaitMakesTheExpectedNumberOfChecks) {
    struct Case {
        float limit;
        int checks;
        double seconds;
    };
    // With limit 5, the expected 51 checks mean that fifty additions of 0.1f stay just below 5;
    // the 51st check comes after 50 waits, at 5.0 s. With limit 1, ten additions reach 1, so the
    // tenth check gives up after 9 waits, at 0.9 s. Using double or a multiplication for the sum
    // could change these counts.
    for (Case c : {Case{5.0f, 51, 5.0}, Case{1.0f, 10, 0.9}}) {
        TestEngine t(0.02);
        auto* host = t.Scene().CreateObject("H").AddComponent<TaskHost>();
        PollingWait wait;
        double started = engine::Time::Now();
        host->StartTask(wait.Run(c.limit));
        // One second more than needed, so that a surplus check would show up in the count.
        t.engine.RunFor(c.seconds + 1);
        EXPECT_EQ(wait.checks, c.checks) << "limit " << c.limit;
        EXPECT_NEAR(wait.gaveUpAt - started, c.seconds, 1e-6) << "limit " << c.limit;
    }
}

TEST(FrameTasks, EndWithTheirHostAndDestroyTheirLocals) {
    // Its destructor reports that the coroutine's locals were really destroyed, which a handle
    // that merely says "not running" would not prove.
    struct Sentinel {
        bool* destroyed;
        ~Sentinel() { *destroyed = true; }
    };
    // The pointer is a parameter, not a capture, so the coroutine keeps its own copy across waits.
    auto waitForever = [](bool* destroyed) -> engine::Task {
        Sentinel sentinel{destroyed};
        while (true)
            co_await engine::NextFrame{};
    };
    struct Case {
        const char* how;
        std::function<void(TestEngine&, GameObject&, engine::TaskHandle&)> end;
    };
    // Deactivating and stopping must destroy the locals within the call. Destroying the object
    // only queues it, so that case runs a frame to reach the end-of-frame destruction.
    std::vector<Case> cases = {
        {"deactivated",
         [](TestEngine&, GameObject& o, engine::TaskHandle&) { o.SetActive(false); }},
        {"destroyed",
         [](TestEngine& t, GameObject& o, engine::TaskHandle&) {
             t.Scene().Destroy(o);
             t.engine.RunFrame();
         }},
        {"stopped", [](TestEngine&, GameObject&, engine::TaskHandle& h) { h.Stop(); }},
    };
    for (auto& c : cases) {
        TestEngine t;
        GameObject& object = t.Scene().CreateObject("H");
        auto* host = object.AddComponent<TaskHost>();
        bool destroyed = false;
        engine::TaskHandle handle = host->StartTask(waitForever(&destroyed));
        // Carries the task through one resume, so each case ends a task that is running in its
        // loop and not one that has only just begun.
        t.engine.RunFrame();
        ASSERT_TRUE(handle.IsRunning());
        c.end(t, object, handle);
        EXPECT_TRUE(destroyed) << c.how;
        EXPECT_FALSE(handle.IsRunning()) << c.how;
    }
}

TEST(FrameTasks, ATaskCanStopItselfAndStartAnother) {
    TestEngine t;
    auto* host = t.Scene().CreateObject("H").AddComponent<TaskHost>();
    // Declared before the lambdas because the first one uses it to stop itself and then to hold
    // its successor.
    engine::TaskHandle current;
    int secondRan = 0;
    auto second = [&]() -> engine::Task {
        ++secondRan;
        co_await engine::NextFrame{};
        ++secondRan;
    };
    auto first = [&]() -> engine::Task {
        co_await engine::NextFrame{};
        current.Stop();  // stops this very task, which ends at its next wait
        // Overwriting the handle doesn't end the task it referred to, which runs on to its next
        // wait. The new task runs to its own first wait inside this call, so secondRan is already
        // 1 here.
        current = host->StartTask(second());
        co_await engine::NextFrame{};
        ADD_FAILURE() << "a stopped task must not resume";
    };
    current = host->StartTask(first());
    for (int i = 0; i < 4; ++i)
        t.engine.RunFrame();
    // One from the start and one from the resume a frame later. A Stop that hit the new task
    // instead of the old would leave it at 1.
    EXPECT_EQ(secondRan, 2);
}

TEST(FrameTasks, StartOnInactiveHostIsRefused) {
    TestEngine t;
    engine::ScopedLogCapture log;
    GameObject& object = t.Scene().CreateObject("H");
    auto* host = object.AddComponent<TaskHost>();
    // Comes after AddComponent, so the host has been created and enabled; being inactive at the
    // time of the call is enough for a refusal.
    object.SetActive(false);
    bool ran = false;
    auto task = [&]() -> engine::Task {
        ran = true;
        co_return;
    };
    // Calling the lambda only makes the task, and its body waits for the scheduler. A refused task
    // hence never runs, not even up to its first wait, and the returned handle reports that it
    // isn't running.
    EXPECT_FALSE(host->StartTask(task()).IsRunning());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log->Contains("Frame task not started: its host 'H' is inactive"));
}

TEST(FrameTasks, DoWithDelayRunsItsActionAfterScaledSeconds) {
    TestEngine t(0.05);
    auto* host = t.Scene().CreateObject("H").AddComponent<TaskHost>();
    double ranAt = -1;
    DoWithDelay(*host, 0.5f, [&] { ranAt = engine::Time::Now(); });
    DoWithDelay(*host, 0.1f, nullptr);  // a null action is skipped
    t.engine.RunFor(1.0);
    // Ten steps of 0.05 make 0.5, so the action runs on a frame boundary and a tight tolerance is
    // possible. If it never ran, ranAt would still be -1.
    EXPECT_NEAR(ranAt, 0.5, 1e-9);
}

TEST(MainThread, PostedWorkRunsInTheFramesQueuePass) {
    TestEngine t;
    std::vector<std::string> order;
    std::thread worker([&] { engine::MainThreadQueue::Post([&] { order.push_back("posted"); }); });
    // Joining before the frame guarantees that the work is already queued when the frame begins,
    // so the order below doesn't depend on thread timing.
    worker.join();
    auto* host = t.Scene().CreateObject("H").AddComponent<TaskHost>();
    auto task = [&]() -> engine::Task {
        co_await engine::NextFrame{};
        order.push_back("task");
    };
    host->StartTask(task());
    t.engine.RunFrame();
    // The work was posted first but runs second: in a frame, waiting tasks resume before the queue
    // is emptied.
    EXPECT_EQ(order, Steps({"task", "posted"}));
}

TEST(Events, UnsubscribeByTokenAndChangesDuringInvokeWaitForTheNext) {
    engine::Event<int> event;
    std::vector<int> seen;
    // Captured by reference and filled in only after the second subscription, as the first
    // listener needs a token that doesn't exist yet when it is written.
    engine::Event<int>::Token second = 0;
    auto first = event.Subscribe([&](int v) {
        seen.push_back(v);
        event.Unsubscribe(second);
    });
    second = event.Subscribe([&](int v) { seen.push_back(v * 10); });
    event.Invoke(1);
    event.Invoke(2);
    event.Unsubscribe(first);
    event.Invoke(3);
    // Invoke(1) reaches both listeners, giving 1 and 10, although the first removes the second on
    // the way. Invoke(2) reaches only the first, whose repeated Unsubscribe of the same token
    // changes nothing. Invoke(3) finds no listener.
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
}

TEST(SceneLoad, ErrorsNameTheObjectAndField) {
    struct Case {
        const char* scene;
        const char* message;
    };
    // Each message is a part of the full error text. In the onClick cases, [0] is the position of
    // the call within its list. The value 4294967296 is 2 to the power 32, which would turn into a
    // plausible 0 if it were cut to 32 bits instead of being range-checked.
    const Case cases[] = {
        {"{not json", "not valid JSON"},
        {R"({"objects": {}})", "expected an object with an \"objects\" list"},
        {R"({"objects": [{"components": []}]})", "a root object has no name"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "object 'A': unknown component type 'Nope'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "lable": "x"}]}]})",
         "object 'A', component 'Recorder': unknown field 'lable'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": 3}]}]})",
         "object 'A', component 'Recorder', field 'label': expected a string"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "bogus": 1}]}]})",
         "object 'A/B': unknown field 'bogus'"},
        // Past the signed 64-bit range: it must not wrap around to -1.
        {R"({"objects": [{"name": "A", "components": [{"type": "Text", "fontSize": 18446744073709551615}]}]})",
         "component 'Text', field 'fontSize': number out of range"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Text", "alignment": 4294967296}]}]})",
         "component 'Text', field 'alignment': number out of range"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Button", "onClick": [
             {"target": "Missing", "component": "Recorder", "operation": "Go"}]}]}]})",
         "object 'A', component 'Button', field 'onClick'[0]: no object at 'Missing'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}, {"type": "Button", "onClick": [
             {"target": "A", "component": "Recorder", "operation": "Go"}]}]}]})",
         "Recorder has no operation 'Go'"},
    };
    for (const Case& c : cases) {
        // A new engine for each case also empties the journal, so the checks below see only this
        // load.
        TestEngine t;
        auto result = t.Scene().LoadFromText(c.scene, "scene.json");
        EXPECT_FALSE(result.ok) << c.scene;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << "got: " << result.error;
        EXPECT_TRUE(t.Scene().Roots().empty()) << "a failed load must leave nothing behind";
        EXPECT_TRUE(Journal().empty()) << "no step may run for a failed load";
    }
}

// A chain of `depth` objects, each the only child of the one before.
std::string NestedScene(int depth) {
    // For depth 2 the result is {"objects": [{"name": "n", "children": [{"name": "n"}]}]}. The
    // first loop leaves every object open, and the second closes them from the innermost outwards.
    std::string scene = R"({"objects": [)";
    for (int i = 0; i < depth; ++i)
        scene += std::string(i ? ", \"children\": [" : "") + R"({"name": "n")";
    // Each inner object closes together with its "children" list. The outermost needs only its
    // brace, because the list around it is closed with the final "]}".
    for (int i = 0; i < depth; ++i)
        scene += i + 1 < depth ? "}]" : "}";
    return scene + "]}";
}

TEST(SceneLoad, ObjectsNestUpToTheLimitAndADeeperFileFailsWithoutOverflowingTheStack) {
    {
        TestEngine t;
        auto result = t.Scene().LoadFromText(NestedScene(engine::Scene::kMaxDepth));
        ASSERT_TRUE(result.ok) << result.error;
        std::string deepest = "n";
        // Starts at 1 since the path already has its first name; a path to depth 3 is "n/n/n".
        for (int i = 1; i < engine::Scene::kMaxDepth; ++i)
            deepest += "/n";
        EXPECT_NE(t.Scene().Find(deepest), nullptr);
    }
    {
        TestEngine t;
        // Each object adds two JSON levels, its brace and its list, so 257 objects nest 2 * 257 +
        // 1 = 515 deep. The JSON depth limit must stay at or above that, or the file would be
        // refused with the other message.
        auto result = t.Scene().LoadFromText(NestedScene(engine::Scene::kMaxDepth + 1));
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("children nested more than 256 levels deep"), std::string::npos)
            << result.error;
        EXPECT_TRUE(t.Scene().Roots().empty());
    }
}

// Over a limit of the file itself the loader refuses it before building anything.
TEST(SceneLoad, AFileOverItsSizeOrJsonDepthIsRefusedBeforeItIsParsed) {
    const std::string depth =
        "nested more than " + std::to_string(engine::Scene::kMaxJsonDepth) + " levels deep";
    // Spaces are legal after a JSON document, so in the case that appends them only the size can
    // be at fault.
    const std::string large(engine::Scene::kMaxFileBytes, ' ');
    struct Case {
        std::string scene;
        std::string message;
    };
    // The second text is never closed, yet the expected error is about depth and not about invalid
    // JSON, so depth is checked before parsing. The third takes about 29 bytes per object, some
    // 2.9 million in all, which stays under the size limit and leaves depth as the reason.
    const Case cases[] = {
        {R"({"objects": []})" + large, "larger than 4 MiB"},
        {R"({"objects": [], "x": )" + std::string(engine::Scene::kMaxJsonDepth, '['), depth},
        {NestedScene(100000), depth},
    };
    for (const Case& c : cases) {
        TestEngine t;
        auto result = t.Scene().LoadFromText(c.scene);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
        EXPECT_TRUE(t.Scene().Roots().empty());
    }
    // Brackets inside strings are text, and the limit itself is allowed.
    TestEngine t;
    std::string atLimit(engine::Scene::kMaxJsonDepth - 3, '[');
    // Closed with as many brackets as were opened, so the text parses and the field check is
    // reached.
    atLimit += std::string(atLimit.size(), ']');
    // The name also holds an escaped quote. A depth scan that took it for the end of the string
    // would count the braces after it.
    auto result = t.Scene().LoadFromText(
        R"({"objects": [{"name": "[[[\"{{{", "components": [{"type": "Recorder", "label": ")" +
        std::string(2000, '[') + R"("}]}], "x": )" + atLimit + "}");
    EXPECT_FALSE(result.ok) << "the extra field is refused, after parsing";
    EXPECT_NE(result.error.find("unknown field 'x'"), std::string::npos) << result.error;
}

TEST(SceneLoad, AFileThatIsNoRegularFileOrMissingIsRefusedSayingWhich) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    // Both pairs come out as a std::string and a const char*, which the braced list needs, since
    // its elements must share one type.
    for (auto [path, why] : {std::pair{folder, "not a regular file"},
                             std::pair{folder + "/no-such-scene-here.json", "no such file"}}) {
        TestEngine t;
        auto result = t.Scene().LoadFromFile(path);
        EXPECT_FALSE(result.ok);
        // Compared whole, so the path in the message is checked along with the reason.
        EXPECT_EQ(result.error, "Scene file '" + path + "' can't be read: " + why);
    }
}

TEST(SceneLoad, UnresolvedReferenceNamesObjectAndField) {
    // Two ways to fail: no object at the path, or an object without a component of the handle's
    // type. In the second case H names itself and has only a Holder.
    for (auto [target, message] :
         {std::pair{"Nowhere", "field 'target': no object at 'Nowhere'"},
          std::pair{"H", "field 'target': 'H' has no Recorder component"}}) {
        TestEngine t;
        std::string scene =
            std::string(
                R"({"objects": [{"name": "H", "components": [{"type": "Holder", "target": ")") +
            target + R"("}]}]})";
        auto result = t.Scene().LoadFromText(scene);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(message), std::string::npos) << result.error;
    }
}

TEST(Overrides, ApplyToSceneComponentsAndToObjectsCreatedLater) {
    TestEngine t;
    // An entry holds object path, component type, field and value; an empty path matches every
    // object. The value may be bare text or a quoted JSON string. Both entries match B, and the
    // one that names it, which also comes later, decides.
    t.Scene().SetOverrides(
        {{"", "Recorder", "label", "all"}, {"B", "Recorder", "label", "\"only-b\""}});
    ASSERT_TRUE(t.Scene().ValidateOverrides().ok);
    auto result = t.Scene().LoadFromText(R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
        {"name": "B", "components": [{"type": "Recorder", "label": "b"}]}]})");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(t.Scene().Find("A")->GetComponent<Recorder>()->label, "all");
    EXPECT_EQ(t.Scene().Find("B")->GetComponent<Recorder>()->label, "only-b");
    // Created at run time: the override is bound before its creation step runs.
    Journal().clear();
    t.Scene().CreateObject("Later").AddComponent<Recorder>();
    // Without the override this would be "r:create", from the field's default.
    EXPECT_EQ(Journal().front(), "all:create");
}

TEST(Overrides, ValidationRejectsUnknownTypesAndFields) {
    TestEngine t;
    // The type exists and only the field is wrong; the second set below has an unknown type.
    // Neither needs a loaded scene to be found out.
    t.Scene().SetOverrides({{"", "Recorder", "nope", "1"}});
    auto result = t.Scene().ValidateOverrides();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("unknown field 'nope'"), std::string::npos) << result.error;
    t.Scene().SetOverrides({{"", "Missing", "x", "1"}});
    EXPECT_FALSE(t.Scene().ValidateOverrides().ok);
}

TEST(PersistentCalls, ButtonInvokesTheBoundOperationThroughAWeakHandle) {
    TestEngine t;
    auto result = t.Scene().LoadFromText(R"({"objects": [
        {"name": "T", "components": [{"type": "Target"}]},
        {"name": "B", "components": [{"type": "Button", "onClick": [
            {"target": "T", "component": "Target", "operation": "Hit"}]}]}]})");
    ASSERT_TRUE(result.ok) << result.error;
    auto* button = t.Scene().Find("B")->GetComponent<ui::Button>();
    int listener = 0;
    button->AddListener([&] { ++listener; });
    button->Click();
    EXPECT_EQ(t.Scene().Find("T")->GetComponent<Target>()->calls, 1);
    // The second click therefore raises the target's count to 2 while the listener's stays at 1.
    button->RemoveAllListeners();  // removes code listeners, not the scene's
    button->Click();
    EXPECT_EQ(t.Scene().Find("T")->GetComponent<Target>()->calls, 2);
    EXPECT_EQ(listener, 1);
    t.Scene().Destroy(*t.Scene().Find("T"));
    t.Scene().ProcessDestroyed();
    // Added again because the earlier one was removed; its count rising to 2 shows that the click
    // got past the missing target.
    button->AddListener([&] { ++listener; });
    button->Click();  // the target is gone: its call is skipped and the click goes on
    EXPECT_EQ(listener, 2);
}

}  // namespace

namespace {

TEST(FixedStep, KeepsPaceWithRealTimeWhileOutsideWorkIsPending) {
    TestEngine t(0.02);
    auto start = std::chrono::steady_clock::now();
    {
        // Outside work counts as pending while this object lives, so the run has to happen inside
        // its scope.
        engine::ExternalWork::Scope pending;
        t.engine.RunFor(0.2);
    }
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Only a lower bound: a busy machine can make it slower, never faster.
    EXPECT_GE(real, 0.17);
    // Pacing changes how long the run takes, not its game time: still ten steps of 0.02.
    EXPECT_NEAR(t.engine.Time(), 0.2, 1e-9);
}

}  // namespace

namespace {

struct Starter : engine::Component {
    ENGINE_COMPONENT(Starter)
    double startedAt = -1;
    double ranAt = -1;
    void OnUpdate() override {
        // Only the first update starts a wait; without this each later frame would move startedAt
        // and start another one.
        if (startedAt >= 0)
            return;
        startedAt = engine::Time::Now();
        DoWithDelay(*this, 0.5f, [this] { ranAt = engine::Time::Now(); });
    }
};

// A wait started from a per-frame step counts from that frame's time, not the previous one's.
TEST(FrameTasks, WaitStartedInAPerFrameStepLastsItsFullLength) {
    TestEngine t(0.05);
    auto* starter = t.Scene().CreateObject("S").AddComponent<Starter>();
    t.engine.RunFor(1.0);
    ASSERT_GE(starter->startedAt, 0);
    // The first update comes at 0.05, so the action is due at 0.55. Counted from the previous
    // frame's time, 0, it would run at 0.50 and the difference would be only 0.45.
    EXPECT_NEAR(starter->ranAt - starter->startedAt, 0.5, 1e-9);
}

}  // namespace

namespace {

// CPU time used by the calling thread alone. Time spent asleep doesn't add to it, which is how the
// pacing test tells sleeping from spinning.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct QuitAfter : engine::Component {
    ENGINE_COMPONENT(QuitAfter)
    double seconds = 0;
    int updates = 0;
    void OnUpdate() override {
        ++updates;
        // Left at its default of 0, seconds would make the very first update ask to quit, so tests
        // set it before running the loop.
        if (engine::Time::Now() >= seconds)
            engine::Application::Quit();
    }
};

// A real-time loop sleeps between frames instead of spinning, and keeps real time as its game
// time; a fixed-step loop ignores the interval.
TEST(FramePacing, ARealTimeLoopSleepsToItsIntervalAndAFixedStepLoopDoesNot) {
    {
        engine::Engine engine(std::make_unique<engine::RealClock>());
        engine.SetFrameInterval(0.02);
        auto* quit = engine.GetScene().CreateObject("Q").AddComponent<QuitAfter>();
        quit->seconds = 0.3;
        const double cpu = ThreadCpuSeconds();
        engine.RunUntilQuit();
        // Upper bounds only: a busy machine gives fewer frames and no more CPU.
        EXPECT_LE(quit->updates, 17) << "0.3 s at 50 frames a second";
        // Half of the 0.3 s run: a loop that spun would use nearly all of that time on this
        // thread.
        EXPECT_LT(ThreadCpuSeconds() - cpu, 0.15) << "the loop waited by sleeping";
        EXPECT_GE(engine.Time(), 0.3);
    }
    {
        engine::Engine engine(std::make_unique<engine::FixedStepClock>(0.02));
        // Far longer than the whole run should take. Honoured even once, it would exceed the 900
        // ms bound below; the 20 frames are 0.4 / 0.02.
        engine.SetFrameInterval(1.0);
        auto start = std::chrono::steady_clock::now();
        engine.RunFor(0.4);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
        EXPECT_EQ(engine.FrameCount(), 20u);
    }
}

TEST(FramePacing, ASignalsQuitEndsTheLoopBeforeTheNextFrame) {
    engine::Engine engine(std::make_unique<engine::RealClock>());
    engine.SetFrameInterval(0.01);
    auto* quit = engine.GetScene().CreateObject("Q").AddComponent<QuitAfter>();
    // Out of reach, so the component never asks to quit and only the signal call can end the loop.
    quit->seconds = 1e9;
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine::Application::QuitFromSignal();
    });
    auto start = std::chrono::steady_clock::now();
    engine.RunUntilQuit();
    // A std::thread destroyed while still joinable ends the program, so it is joined before the
    // checks.
    signaller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(engine::Application::IsQuitRequested());
    // The request belongs to the application and not to this engine, so it is cleared here for
    // whatever runs next in the process.
    engine::Application::ResetQuit();
    EXPECT_FALSE(engine::Application::IsQuitRequested());
}

}  // namespace

/*
 * Checks what the app does when the game plugin answers an install more than once, from other
 * threads, not at all or too late. PluginDouble puts a backend in place whose plugin class hands
 * the app's callback proxy to a function chosen by the test; that function answers through Succeed
 * and Refuse, or keeps the proxy. ResultTrail listens to the log on the main thread and notes what
 * the screens show as each answer is taken, so that the test can match answers to popups. The
 * backend is global, so each test sets it up before the app and lets it outlive the app.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FaultTestSupport.h"
#include "backends/desktop/DesktopBackend.h"
#include "backends/desktop/PlayerStandIn.h"
#include "backends/desktop/PluginMinecraftStandIn.h"
#include "platform/bridge/Backend.h"

namespace {

using faulttest::InstallApp;
using ProxyPtr = std::shared_ptr<desktop::ProxyObject>;

bridge::Result<void> Succeed(const ProxyPtr& callbacks) {
    return callbacks->Invoke("onSuccess", {});
}
// The span points at the local value, so value must live until Invoke returns.
bridge::Result<void> Refuse(const ProxyPtr& callbacks, const std::string& message) {
    const bridge::Value value = message;
    return callbacks->Invoke("onError", std::span(&value, 1));
}

// The threads a case answers from, joined before its outcome is looked at, and the answers the
// callbacks refused.
class Answerers {
public:
    // Destroying a std::thread that is still joinable ends the process, so a test that returns
    // early must join here.
    ~Answerers() { Join(); }
    void Start(std::function<void()> answer) { m_threads.emplace_back(std::move(answer)); }
    void Note(const bridge::Result<void>& taken) {
        if (!taken)
            ++refused;
    }
    // Clearing the list lets each round join its own threads and makes a repeated call harmless.
    // The list has no lock, so Start and Join must not overlap.
    void Join() {
        for (auto& thread : m_threads)
            thread.join();
        m_threads.clear();
    }

    std::atomic<int> refused{0};

private:
    std::vector<std::thread> m_threads;
};

class PluginObject final : public desktop::StandInObject {
public:
    std::string_view ClassName() const override {
        return desktop::PluginMinecraftStandIn::kClassName;
    }
};

// The game plugin's class as a test double: each ApplyMod hands the callback proxy the app set to
// the case's answer, on the calling thread; the answer may call it any number of times, from any
// thread, or keep it.
class AnsweringPlugin final : public desktop::StandInClass {
public:
    using Answer = std::function<void(const ProxyPtr&)>;

    explicit AnsweringPlugin(Answer answer)
        : StandInClass(std::string(desktop::PluginMinecraftStandIn::kClassName)),
          m_answer(std::move(answer)) {
        using bridge::ReturnKind;
        using desktop::Param;
        DefineStatic("Init", ReturnKind::Void, {Param::Object},
                     [](desktop::DesktopBackend&, auto) { return R::Ok({}); });
        DefineStatic("SetCallbacks", ReturnKind::Void, {Param::Object},
                     [this](desktop::DesktopBackend& backend, auto args) {
                         std::lock_guard lock(m_mutex);
                         m_callbacks = backend.ResolveAs<desktop::ProxyObject>(args[0]);
                         return R::Ok({});
                     });
        DefineStatic("ApplyMod", ReturnKind::Void, {Param::String, Param::String, Param::String},
                     [this](desktop::DesktopBackend&, auto) {
                         // The pointer is copied under the lock and used outside it. An answer
                         // given inside ApplyMod runs before this call returns, and if it led to
                         // SetCallbacks with m_mutex held, the thread would lock the same mutex
                         // twice.
                         ProxyPtr callbacks;
                         {
                             std::lock_guard lock(m_mutex);
                             callbacks = m_callbacks;
                         }
                         ++m_applyMods;
                         if (callbacks)
                             m_answer(callbacks);
                         return R::Ok({});
                     });
        DefineStatic("IsMcpeInstalled", ReturnKind::Bool, {},
                     [](desktop::DesktopBackend&, auto) { return R::Ok(true); });
    }

    bridge::Result<std::shared_ptr<desktop::StandInObject>> Construct(
        desktop::DesktopBackend&, std::span<const bridge::Value>) override {
        return bridge::Result<std::shared_ptr<desktop::StandInObject>>::Ok(
            std::make_shared<PluginObject>());
    }

    int ApplyMods() const { return m_applyMods; }

private:
    using R = bridge::Result<bridge::Returned>;

    const Answer m_answer;
    std::mutex m_mutex;
    ProxyPtr m_callbacks;
    std::atomic<int> m_applyMods{0};
};

// Installs a bridge backend with the engine's player class and the plugin double.
class PluginDouble {
public:
    explicit PluginDouble(AnsweringPlugin::Answer answer)
        : plugin(std::make_shared<AnsweringPlugin>(std::move(answer))) {
        backend->AddClass(std::make_shared<desktop::PlayerStandIn>());
        backend->AddClass(plugin);
        backend->AddInterface(std::string(desktop::PluginMinecraftStandIn::kCallbackInterface));
        // Set last, so that whoever fetches the backend finds its classes and interface already
        // added.
        bridge::SetBackend(backend);
    }
    ~PluginDouble() {
        // Another backend may have been set since; that one is left in place.
        if (bridge::GetBackend() == backend)
            bridge::SetBackend(nullptr);
    }
    PluginDouble(const PluginDouble&) = delete;
    PluginDouble& operator=(const PluginDouble&) = delete;

    std::shared_ptr<desktop::DesktopBackend> backend = std::make_shared<desktop::DesktopBackend>();
    std::shared_ptr<AnsweringPlugin> plugin;
};

struct Seen {
    bool saving = false;
    bool result = false;
    std::string text;
};

// For each answer the main thread takes from the callback proxy, the text the result popup must
// show for it and what the screens showed just before it: so each entry after the first shows
// the result of the answer before.
class ResultTrail final : public engine::LogSink {
public:
    // Takes the constructing thread as the main one, so it must be built on the thread that runs
    // the app.
    explicit ResultTrail(std::function<Seen()> look)
        : m_look(std::move(look)), m_main(std::this_thread::get_id()) {}

    void Write(engine::LogLevel, std::string_view text) override {
        // Lines from other threads are dropped: m_look reads the screens, and the two vectors have
        // no lock. The prefix lets through onSuccess and onError alike.
        if (std::this_thread::get_id() != m_main || !text.starts_with("MinecraftCallback on"))
            return;
        expected.push_back(text == "MinecraftCallback onSuccess" ? faulttest::kSaved
                                                                 : faulttest::kNotSaved);
        // Relies on the line being logged before the app acts on the answer, so the look still
        // shows the state left by the one before.
        before.push_back(m_look());
    }

    std::vector<std::string> expected;
    std::vector<Seen> before;

private:
    std::function<Seen()> m_look;
    std::thread::id m_main;
};

// Keeps a log sink for the scope, so that it never outlives what it looks at.
class ScopedSink {
public:
    explicit ScopedSink(std::shared_ptr<engine::LogSink> sink)
        : m_token(engine::Log::AddSink(std::move(sink))) {}
    ~ScopedSink() { engine::Log::RemoveSink(m_token); }
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

private:
    int m_token;
};

struct AnswerCase {
    const char* name;
    int rounds;
    // Runs in ApplyMod; may start threads on `answerers`.
    std::function<void(const ProxyPtr&, Answerers& answerers)> answer;
    // The results, in order unless `anyOrder`.
    std::vector<std::string> results;
    bool anyOrder = false;
};

const AnswerCase kCases[] = {
    {"twice from a thread of its own",
     3,
     [](const ProxyPtr& callbacks, Answerers& answerers) {
         // The proxy is captured by value, so the thread keeps it alive; answerers is captured by
         // reference, which holds since it joins the thread before it goes.
         answerers.Start([callbacks, &answerers] {
             answerers.Note(Succeed(callbacks));
             answerers.Note(Refuse(callbacks, "a second answer"));
         });
     },
     {faulttest::kSaved, faulttest::kNotSaved}},
    {"twice before ApplyMod has returned",
     3,
     [](const ProxyPtr& callbacks, Answerers& answerers) {
         // Answers on the thread that is still inside ApplyMod, so both are given before the app's
         // call comes back.
         answerers.Note(Refuse(callbacks, "a first answer"));
         answerers.Note(Succeed(callbacks));
     },
     {faulttest::kNotSaved, faulttest::kSaved}},
    {"from two threads at once",
     100,
     [](const ProxyPtr& callbacks, Answerers& answerers) {
         // Neither thread answers until both have arrived, which makes the two calls race. The
         // latch is shared, so it lasts until the second thread has let go of it.
         auto together = std::make_shared<std::latch>(2);
         answerers.Start([callbacks, together, &answerers] {
             together->arrive_and_wait();
             answerers.Note(Succeed(callbacks));
         });
         answerers.Start([callbacks, together, &answerers] {
             together->arrive_and_wait();
             answerers.Note(Refuse(callbacks, "a racing answer"));
         });
     },
     {faulttest::kSaved, faulttest::kNotSaved},
     true},
    {"never", 2, [](const ProxyPtr&, Answerers&) {}, {}},
};

// However often and from wherever the plugin answers, each answer the app takes shows its own
// result: the saving popup gone and the result popup up with that answer's text.
TEST(FaultPluginAnswers, EachAnswerShowsOneResultHoweverThePluginAnswers) {
    for (const AnswerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Order matters: locals go in reverse, so the sink is removed first, then the app goes,
        // then the backend and the answerers its plugin refers to.
        Answerers answerers;
        PluginDouble plugin([&](const ProxyPtr& callbacks) { c.answer(callbacks, answerers); });
        InstallApp flow({.bridge = false});
        ASSERT_EQ(flow.Start(), "");
        auto look = [&flow] {
            return Seen{flow.IsShown("UI/Saving"), flow.IsShown("UI/SaveResult"),
                        flow.ResultText()};
        };
        auto trail = std::make_shared<ResultTrail>(look);
        const ScopedSink sink(trail);
        int answers = 0, resultsShown = 0, successFirst = 0;

        for (int round = 0; round < c.rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round + 1));
            trail->expected.clear();
            trail->before.clear();
            flow.Tap(faulttest::kManualButton);
            // The count runs on over the rounds, so round 0 waits for 1 and round 2 for 3.
            ASSERT_TRUE(flow.app.RunUntil([&] { return plugin.plugin->ApplyMods() == round + 1; }));
            // After this the started threads have given their answers, but the main thread may not
            // have taken them yet; the next wait is for that.
            answerers.Join();
            EXPECT_EQ(answerers.refused, 0) << "the callbacks took every answer";
            ASSERT_TRUE(
                flow.app.RunUntil([&] { return trail->expected.size() == c.results.size(); }));
            // An answer too many would come late, and where none is expected the wait above ends
            // at once; the extra half second lets such a stray show up in the next check.
            flow.app.engine.RunFor(0.5);
            ASSERT_EQ(trail->expected.size(), c.results.size()) << "one result per answer";
            EXPECT_FALSE(flow.core->InstallBlocked);
            answers += static_cast<int>(trail->expected.size());

            std::vector<std::string> results = trail->expected;
            if (c.anyOrder) {
                successFirst += results.front() == faulttest::kSaved;
                // Sorts the copy, as the loop below needs expected in the order taken. The sort is
                // descending, so an anyOrder case must list its results in descending text order.
                std::sort(results.begin(), results.end(), std::greater<>());
            }
            EXPECT_EQ(results, c.results);
            // What showed after each answer: before the next one, and now after the last.
            std::vector<Seen> after(trail->before.begin() + std::min<size_t>(1, results.size()),
                                    trail->before.end());
            // With two answers, before holds the looks b0 and b1; after starts as b1 and gains the
            // look taken now, so after[0] belongs to expected[0] and after[1] to expected[1]. With
            // none, both stay empty.
            if (!results.empty())
                after.push_back(look());
            if (!trail->before.empty()) {
                EXPECT_TRUE(trail->before[0].saving && !trail->before[0].result)
                    << "the saving popup waits for the first answer";
            }
            for (size_t i = 0; i < after.size(); ++i) {
                SCOPED_TRACE("answer " + std::to_string(i + 1));
                EXPECT_FALSE(after[i].saving);
                EXPECT_TRUE(after[i].result);
                EXPECT_EQ(after[i].text, trail->expected[i]);
                resultsShown +=
                    !after[i].saving && after[i].result && after[i].text == trail->expected[i];
            }
            if (results.empty()) {
                EXPECT_FALSE(flow.IsShown("UI/SaveResult")) << "no answer, no result";
            }
            flow.HideResult();
        }
        std::string order;
        if (c.anyOrder)
            order = ", the success taken first in " + std::to_string(successFirst);
        std::printf("[ FAULT    ] plugin answers %s: %d installs, %d answers, %d results shown%s\n",
                    c.name, c.rounds, answers, resultsShown, order.c_str());
    }
}

// The plugin keeps the callbacks and answers once the app has gone: the answer finds no one and
// nothing of the app runs.
TEST(FaultPluginAnswers, AnAnswerAfterTheAppHasGoneRunsNothing) {
    ProxyPtr kept;
    PluginDouble plugin([&kept](const ProxyPtr& callbacks) { kept = callbacks; });
    InstallApp flow({.bridge = false});
    ASSERT_EQ(flow.Start(), "");
    flow.Tap(faulttest::kManualButton);
    ASSERT_TRUE(flow.app.RunUntil([&] { return plugin.plugin->ApplyMods() == 1; }));
    ASSERT_NE(kept, nullptr);
    // Clearing the scene is what makes the app go; kept still holds the proxy, so the calls below
    // reach a live object whose receiver is gone.
    flow.app.Scene().Clear();

    engine::ScopedLogCapture log;
    bridge::Result<void> success = bridge::Result<void>::Ok();
    bridge::Result<void> failure = bridge::Result<void>::Ok();
    std::thread late([&] {
        success = Succeed(kept);
        failure = Refuse(kept, "too late");
    });
    late.join();
    // Gives anything the late answers might have queued for the main thread a chance to run before
    // the log is checked.
    flow.app.engine.RunFor(0.2);
    EXPECT_FALSE(success) << "the callbacks are gone";
    EXPECT_FALSE(failure);
    EXPECT_TRUE(faulttest::LinesStartingWith(*log, "MinecraftCallback").empty());
}

// The plugin answers over and over while the app shuts down: answers taken before the end show
// their results, and once the app has gone every answer is refused.
TEST(FaultPluginAnswers, AnswersWhileTheAppShutsDownAreRefusedOnceItHasGone) {
    ProxyPtr kept;
    PluginDouble plugin([&kept](const ProxyPtr& callbacks) { kept = callbacks; });
    InstallApp flow({.bridge = false});
    ASSERT_EQ(flow.Start(), "");
    flow.Tap(faulttest::kManualButton);
    ASSERT_TRUE(flow.app.RunUntil([&] { return plugin.plugin->ApplyMods() == 1; }));
    ASSERT_NE(kept, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> taken{0}, refused{0};
    std::thread answering([&] {
        while (!stop) {
            (Succeed(kept) ? taken : refused)++;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    // EXPECT and not ASSERT while the thread runs: returning early would destroy a joinable
    // std::thread and end the process. Waiting for a shown result makes sure answers were flowing
    // when the app goes.
    EXPECT_TRUE(flow.app.RunUntil([&] { return taken > 0 && flow.IsShown("UI/SaveResult"); }));
    flow.app.Scene().Clear();
    // The thread may have had an answer accepted but not yet counted at this point, hence the
    // allowance of one below; there is just one answering thread.
    const int takenAtTheEnd = taken;
    EXPECT_TRUE(flow.app.RunUntil([&] { return refused > 0; }));
    flow.app.engine.RunFor(0.2);
    stop = true;
    answering.join();
    EXPECT_LE(taken - takenAtTheEnd, 1) << "at most the answer in flight at the end was taken";
    std::printf(
        "[ FAULT    ] plugin answers during shutdown: %d taken before the end, %d refused\n",
        takenAtTheEnd, refused.load());
}

}  // namespace

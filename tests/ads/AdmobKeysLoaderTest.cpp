/*
 * Runs the ad-key loader end to end: a real HTTP request to a loopback server, a prefs file on
 * disk and a scene loaded from JSON text. A test first prepares the data folder, the server's
 * answer and a log capture, then builds a Start, whose scene load already applies the cached
 * document and may log about it. Start::CheckKeys asks for the keys and runs frames until the
 * callback comes. The outcome is then read in three places: the record handed over, the cache text
 * on disk and the loader's log lines.
 */
#include "ads/AdmobKeysLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>

#include "backends/curl/CurlTransport.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ExternalWork.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/web/LoopbackServer.h"
#include "platform/web/WebRequest.h"
#include "support/Frames.h"

namespace {

// Must match the defaultAppKeys block in LoaderScene field by field. Expected records are built by
// changing a copy of this one, so a field no document sets is compared with its scene value.
AdmobKeysConfigModel Defaults() {
    AdmobKeysConfigModel keys;
    keys.Version = "scene";
    keys.AppId = "scene-app";
    keys.BannerId = "scene-banner";
    keys.InterstitialAdId = "scene-inter";
    keys.RewardedAdId = "scene-rewarded";
    keys.NativeAdId = "scene-native";
    return keys;
}

// Builds the scene as JSON text with identical loaders on objects named Keys0, Keys1 and so on.
// extraFields is pasted right after the isEnabled value, so it has to bring its own leading comma,
// as in `, "downloadTimeoutSeconds": 1`. The url goes in unescaped and must hold no quotes or
// backslashes.
std::string LoaderScene(const std::string& url, bool enabled, int loaders = 1,
                        const std::string& extraFields = "") {
    std::string component = R"({"type": "AdmobKeysLoader", "configUrl": ")" + url +
                            R"(", "isEnabled": )" + (enabled ? "true" : "false") + extraFields +
                            R"(,
        "defaultAppKeys": {"Version": "scene", "AppId": "scene-app", "BannerId": "scene-banner",
          "InterstitialAdId": "scene-inter", "RewardedAdId": "scene-rewarded", "NativeAdId": "scene-native"}})";
    std::string objects;
    // The separator goes before every object but the first, because JSON allows no trailing comma.
    for (int i = 0; i < loaders; ++i)
        objects += std::string(i ? ", " : "") + R"({"name": "Keys)" + std::to_string(i) +
                   R"(", "components": [)" + component + "]}";
    return R"({"objects": [)" + objects + "]}";
}

// The ad-key document server: answers every request with the status and body set last.
class KeyServer {
public:
    KeyServer()
        : m_server([this](webtest::Exchange& e) {
              // Counted before the wait below, so a request held at the gate already shows in
              // hits.
              ++hits;
              if (holdAnswers)
                  release.WaitOpen();
              std::string body;
              int status;
              {
                  // Status and body are copied under one lock, so a reply can't pair the status of
                  // one Answer call with the body of another. The lock is released before Reply,
                  // so sending doesn't block Answer.
                  std::lock_guard lock(m_mutex);
                  status = m_status;
                  body = m_body;
              }
              e.Reply(status, body);
          }) {}
    void Answer(int status, std::string body) {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
    }
    std::string Url() const { return m_server.Url("/keys.json"); }
    // Atomic because the handler changes it while the test reads it from its own thread.
    std::atomic<int> hits{0};
    // Set before a request, so it stays in flight until the test opens `release`.
    std::atomic<bool> holdAnswers{false};
    webtest::Gate release;

private:
    std::mutex m_mutex;
    int m_status = 200;
    std::string m_body;
    // Declared last, so it is built after the mutex, the gate and the fields its handler uses, and
    // destroyed before them. Moved further up, a handler could touch members that don't exist yet
    // or are already gone.
    webtest::LoopbackServer m_server;
};

// One start of the app over a data folder that outlives it, so the prefs file carries the cache
// from one start to the next.
class Start {
public:
    // The data path is set before the scene is loaded, because loading the scene is what makes the
    // loader apply the cached document. The other way round, it would read the prefs of another
    // folder.
    Start(const std::filesystem::path& dataDir, const std::string& sceneText)
        : engine(std::make_unique<engine::FixedStepClock>(0.02)) {
        engine::Application::SetPersistentDataPath(dataDir.string());  // reads the file anew
        auto loaded = engine.GetScene().LoadFromText(sceneText);
        // GoogleTest's ASSERT macros can't be used in a constructor, so a scene that fails to load
        // is recorded as a failure and the test goes on.
        EXPECT_TRUE(loaded.ok) << loaded.error;
    }
    // The callback given to the loader captures this object. Clearing the scene here takes the
    // loader down while received and calls still exist; engine, declared first, would otherwise be
    // the last member to go.
    ~Start() { engine.GetScene().Clear(); }

    AdmobKeysLoader& Loader() { return *AdmobKeysLoader::Instance(); }

    // CheckKeys, then frames until its callback has run; the record it got, if it ran.
    std::optional<AdmobKeysConfigModel> CheckKeys() {
        // calls is not reset here, so use this helper once per Start. On a second use calls would
        // already be above zero, and both calledInside and the wait would report the earlier
        // callback.
        calledInside = false;
        Loader().CheckKeys([this](std::shared_ptr<AdmobKeysConfigModel> keys) {
            received = keys;
            ++calls;
        });
        // Read before any frame has run, so it is true only if the callback came from within the
        // CheckKeys call itself.
        calledInside = calls > 0;
        RunUntil([this] { return calls > 0; });
        // Empty both when the callback didn't run before RunUntil gave up and when it was handed a
        // null record.
        if (!received)
            return std::nullopt;
        return *received;
    }
    bool RunUntil(const std::function<bool()>& done) {
        return testsupport::RunFramesUntil(engine, done);
    }

    engine::Engine engine;
    std::shared_ptr<AdmobKeysConfigModel> received;
    int calls = 0;
    bool calledInside = false;
};

class AdmobKeysLoaderTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so every test starts with its own
    // server, closed port and data folder.
    void SetUp() override {
        web::CurlTransport::GlobalInit();
        web::SetTransport(std::make_shared<web::CurlTransport>());
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for tests within one process.
        dataDir =
            std::filesystem::temp_directory_path() /
            ("addon-keys-test-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
        std::filesystem::create_directories(dataDir);
    }
    void TearDown() override {
        web::SetTransport(nullptr);
        std::error_code ignored;
        // The error_code overload reports a failed removal through its argument instead of
        // throwing, so a leftover folder can't fail the test.
        std::filesystem::remove_all(dataDir, ignored);
    }
    // An empty data folder, or one holding `cache` as the document an earlier start left.
    void FreshDataDir(const std::optional<std::string>& cache = std::nullopt) {
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        if (cache) {
            engine::PlayerPrefs prefs((dataDir / "prefs.json").string());
            prefs.SetString(AdmobKeysLoader::kCacheKey, *cache);
            // ASSERT in a helper returns from the helper alone. If the save fails, the failure is
            // recorded but the calling test carries on without its cache.
            ASSERT_TRUE(prefs.Save());
        }
    }
    // Reads the file through a PlayerPrefs of its own, so it sees what has reached the disk and
    // not what the running engine holds in memory. No value means the key is absent; an empty
    // string means the key is there with an empty text.
    std::optional<std::string> CachedText() {
        engine::PlayerPrefs prefs((dataDir / "prefs.json").string());
        prefs.Load();
        if (!prefs.HasKey(AdmobKeysLoader::kCacheKey))
            return std::nullopt;
        return prefs.GetString(AdmobKeysLoader::kCacheKey);
    }

    std::filesystem::path dataDir;
    KeyServer server;
    webtest::ClosedPort closedPort;
    // Static because the fixture object is new for each test; an ordinary member would start at 0
    // every time.
    static inline int s_counter = 0;
};

// Scene default < cached document < this start's download. Each scenario is a run of starts
// over one data folder.
TEST_F(AdmobKeysLoaderTest, KeyPrecedenceOverSuccessiveStarts) {
    // Ok and NotFound choose the server's status, 200 or 404. Closed points the scene at a port
    // that refuses the connection, and Disabled switches downloading off in the scene.
    enum class Answer { Ok, NotFound, Closed, Disabled };
    struct StartCase {
        Answer answer;
        std::string body;
        AdmobKeysConfigModel expected;
        std::optional<std::string> cacheAfter;
        bool errorLogged = false;
    };
    auto keys = [](std::function<void(AdmobKeysConfigModel&)> change) {
        AdmobKeysConfigModel k = Defaults();
        change(k);
        return k;
    };
    const std::string bannerDoc = R"({"BannerId": "net-banner"})";
    const std::string twoKeyDoc = R"({"AppId": "net-app", "BannerId": "net-banner"})";
    auto withBanner = keys([](auto& k) { k.BannerId = "net-banner"; });
    auto withTwo = keys([](auto& k) {
        k.AppId = "net-app";
        k.BannerId = "net-banner";
    });
    struct Scenario {
        const char* name;
        std::vector<StartCase> starts;
    };
    // Expected records stack the layers. In the third scenario the first start caches AppId
    // net-app and BannerId net-banner. The second applies that cache, then its download replaces
    // only BannerId, so AppId is still net-app, but the cache now holds the one-key text. The
    // third start has just that text to apply, so AppId falls back to scene-app.
    const std::vector<Scenario> scenarios = {
        {"no cache and a failed download", {{Answer::Closed, "", Defaults(), std::nullopt}}},
        {"a one-key document, then a failed download",
         {{Answer::Ok, bannerDoc, withBanner, bannerDoc},
          {Answer::Closed, "", withBanner, bannerDoc}}},
        {"a field the newest document lacks goes back to its default",
         {{Answer::Ok, twoKeyDoc, withTwo, twoKeyDoc},
          {Answer::Ok, R"({"BannerId": "net-banner-2"})", keys([](auto& k) {
               k.AppId = "net-app";  // still from the cache in this run
               k.BannerId = "net-banner-2";
           }),
           R"({"BannerId": "net-banner-2"})"},
          {Answer::Closed, "", keys([](auto& k) { k.BannerId = "net-banner-2"; }),
           R"({"BannerId": "net-banner-2"})"}}},
        {"a 404 is a failed download",
         {{Answer::Ok, twoKeyDoc, withTwo, twoKeyDoc},
          {Answer::NotFound, "{}", withTwo, twoKeyDoc}}},
        {"a malformed document is caught and not cached",
         {{Answer::Ok, twoKeyDoc, withTwo, twoKeyDoc},
          {Answer::Ok, R"({"AppId": "broken)", withTwo, twoKeyDoc, true},
          {Answer::Closed, "", withTwo, twoKeyDoc}}},
        {"a JSON array is not a key document",
         {{Answer::Ok, R"(["AppId", "net-app"])", Defaults(), std::nullopt, true}}},
        {"an empty body changes nothing and empties the cache",
         {{Answer::Ok, twoKeyDoc, withTwo, twoKeyDoc},
          {Answer::Ok, "", withTwo, ""},
          {Answer::Closed, "", Defaults(), ""}}},
        {"a value that is not a text leaves its field",
         {{Answer::Ok, R"({"AppId": "net-app", "BannerId": 7, "Extra": "x"})",
           keys([](auto& k) { k.AppId = "net-app"; }),
           R"({"AppId": "net-app", "BannerId": 7, "Extra": "x"})"}}},
        {"switched-off downloading uses the cache and never writes it",
         {{Answer::Ok, bannerDoc, withBanner, bannerDoc},
          {Answer::Disabled, twoKeyDoc, withBanner, bannerDoc}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // Emptied once per scenario and not per start, since the cache left by one start is what
        // the next one is tested on.
        FreshDataDir();
        for (size_t i = 0; i < scenario.starts.size(); ++i) {
            const StartCase& c = scenario.starts[i];
            SCOPED_TRACE("start " + std::to_string(i + 1));
            // Set for the Disabled case too: its body differs from the cached one, so a download
            // made by mistake would show in the record and the cache as well as in the hit count.
            server.Answer(c.answer == Answer::NotFound ? 404 : 200, c.body);
            // The server is shared by all scenarios of this test, so its count is compared with
            // the value before this start, not with zero.
            int hitsBefore = server.hits;
            std::string url =
                c.answer == Answer::Closed ? closedPort.Url("/keys.json") : server.Url();
            // Created before Start so that lines logged while the scene loads are captured too.
            engine::ScopedLogCapture log;
            Start start(dataDir, LoaderScene(url, c.answer != Answer::Disabled));
            auto received = start.CheckKeys();
            ASSERT_TRUE(received.has_value()) << "the ready callback must run";
            EXPECT_EQ(*received, c.expected) << received->ToString();
            // Both sides are shared pointers, so this compares addresses: the callback must hand
            // out the very object the loader keeps.
            EXPECT_EQ(start.received, start.Loader().ActualAppKeys())
                << "the record itself, not a copy";
            // Checked while the start is still alive, so the loader has to have saved the cache by
            // the time its callback has run and can't leave it to shutdown.
            EXPECT_EQ(CachedText(), c.cacheAfter);
            // With nothing to download the callback runs inside CheckKeys. With a request it must
            // come on a later frame, even when the connection is refused.
            EXPECT_EQ(start.calledInside, c.answer == Answer::Disabled);
            if (c.answer == Answer::Disabled) {
                EXPECT_EQ(server.hits, hitsBefore) << "no request when switched off";
            }
            // Looks only for errors about the downloaded document, by prefix (rfind at position
            // 0). A failed download is logged in other words and doesn't count here.
            bool error = false;
            for (auto& line : log->Lines())
                error |=
                    line.level == engine::LogLevel::Error &&
                    line.text.rfind("AdmobKeysLoader: the downloaded ad-key document is ", 0) == 0;
            EXPECT_EQ(error, c.errorLogged);
        }
    }
}

// Holds the first request at the gate so that the second CheckKeys certainly comes before the
// answer, then makes a third call after it. Neither later call may start a request or have its
// callback run.
TEST_F(AdmobKeysLoaderTest, OnlyTheFirstCheckKeysActsBeforeOrAfterItsAnswer) {
    server.Answer(200, R"({"AppId": "net-app"})");
    server.holdAnswers = true;
    Start start(dataDir, LoaderScene(server.Url(), true));
    int early = 0;
    int late = 0;
    // Calls the loader directly, because Start::CheckKeys would run frames waiting for an answer
    // that is still held back.
    start.Loader().CheckKeys([&](std::shared_ptr<AdmobKeysConfigModel>) { ++start.calls; });
    start.Loader().CheckKeys([&](std::shared_ptr<AdmobKeysConfigModel>) { ++early; });
    EXPECT_EQ(engine::ExternalWork::Pending(), 1) << "one request in flight";
    // Has to come before the wait below, or the answer the wait needs stays behind the gate.
    server.release.Open();
    ASSERT_TRUE(start.RunUntil([&] { return start.calls > 0; }));
    start.Loader().CheckKeys([&](std::shared_ptr<AdmobKeysConfigModel>) { ++late; });
    EXPECT_EQ(engine::ExternalWork::Pending(), 0) << "no second request";
    // A few spare frames give a wrongly queued callback the chance to run before the counts are
    // checked.
    for (int i = 0; i < 10; ++i)
        start.engine.RunFrame();
    EXPECT_EQ(start.calls, 1);
    EXPECT_EQ(early, 0);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(server.hits, 1);
}

// The loader's own lines of a start, in order.
std::vector<engine::LogLine> LoaderLines(engine::ScopedLogCapture& log) {
    std::vector<engine::LogLine> lines;
    for (auto& line : log->Lines()) {
        if (line.text.starts_with("AdmobKeysLoader: "))
            lines.push_back(line);
    }
    return lines;
}

// The same, as level and text.
std::vector<std::pair<engine::LogLevel, std::string>> LoaderEntries(engine::ScopedLogCapture& log) {
    std::vector<std::pair<engine::LogLevel, std::string>> entries;
    for (auto& line : LoaderLines(log))
        entries.emplace_back(line.level, line.text);
    return entries;
}

// A document of exactly `size` bytes that sets AppId.
std::string PaddedDocument(std::size_t size) {
    const std::string start = R"({"AppId": "net-app", "Pad": ")";
    // The opening takes 29 bytes and the closing quote and brace 2, so a size of 65536 gets 65505
    // letters of padding. A size below 31 would wrap around in the unsigned subtraction.
    return start + std::string(size - start.size() - 2, 'p') + "\"}";
}

// The outer object is itself one level, so depth 32 means 31 nested arrays inside it. The depth
// must be at least 2: with 1 there would be no array and Deep would have no value, which is not
// valid JSON.
std::string NestedDocument(int depth) {
    return R"({"AppId": "net-app", "Deep": )" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
}

// A duplicate gives itself up at once: the cached document is the first loader's to apply, so
// what it can't use is reported once.
TEST_F(AdmobKeysLoaderTest, ASecondLoaderDestroysItsObjectAndTheFirstStaysRegistered) {
    const struct {
        const char* name;
        std::optional<std::string> cache;
        std::size_t loaderLines;
    } cases[] = {
        {"no cache", std::nullopt, 0},
        {"a cache with a misspelt key", R"({"appId": "cached-app", "BannerId": "cached-banner"})",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDataDir(c.cache);
        engine::ScopedLogCapture log;
        Start start(dataDir, LoaderScene(closedPort.Url("/"), false, 2));
        auto* first = start.engine.GetScene().Find("Keys0")->GetComponent<AdmobKeysLoader>();
        EXPECT_EQ(AdmobKeysLoader::Instance(), first);
        // The duplicate's object is looked for only after a full frame, which leaves the engine
        // time to carry out the destruction.
        start.engine.RunFrame();
        EXPECT_EQ(start.engine.GetScene().Find("Keys1"), nullptr);
        EXPECT_EQ(AdmobKeysLoader::Instance(), first);
        EXPECT_EQ(LoaderLines(log).size(), c.loaderLines);
        if (c.cache) {
            // One misspelt key doesn't spoil the document: BannerId is spelt right and still
            // applies, while appId is only reported.
            EXPECT_EQ(first->ActualAppKeys()->BannerId, "cached-banner");
        }
    }
}

// A real key document is a few hundred bytes; one over the limits is refused whole, downloaded or
// cached, and never cached. Each case is one start; `cache` is what an earlier start left.
TEST_F(AdmobKeysLoaderTest, DocumentsOverTheLimitsAreRefusedAndNeverCached) {
    using engine::LogLevel;
    const std::size_t limit = AdmobKeysLoader::kMaxDocumentBytes;
    const int depth = AdmobKeysLoader::kMaxDocumentDepth;
    AdmobKeysConfigModel withApp = Defaults();
    withApp.AppId = "net-app";
    // Limits are tested in pairs, the largest document accepted and one byte or one level more. An
    // oversized download counts as a failed transfer and is a warning, while an oversized cache is
    // an error. A refused cache is left on disk as it was, and only a download that applies
    // replaces it, as the last case shows.
    const struct {
        const char* name;
        std::optional<std::string> cache;
        std::optional<std::string> download;  // nothing: downloading switched off
        AdmobKeysConfigModel expected;
        std::optional<std::string> cacheAfter;
        std::vector<std::pair<LogLevel, std::string>> lines;
    } cases[] = {
        {"a download at the size limit",
         std::nullopt,
         PaddedDocument(limit),
         withApp,
         PaddedDocument(limit),
         {}},
        {"a download over the size limit",
         std::nullopt,
         PaddedDocument(limit + 1),
         Defaults(),
         std::nullopt,
         {{LogLevel::Warning,
           "AdmobKeysLoader: the ad-key download failed (data-processing "
           "error: body exceeds 65536 bytes); the keys stay as they were"}}},
        {"a download at the depth limit",
         std::nullopt,
         NestedDocument(depth),
         withApp,
         NestedDocument(depth),
         {}},
        {"a download nested too deep",
         std::nullopt,
         NestedDocument(depth + 1),
         Defaults(),
         std::nullopt,
         {{LogLevel::Error,
           "AdmobKeysLoader: the downloaded ad-key document is nested deeper "
           "than 32 levels; the keys stay as they were"}}},
        {"a cache at the size limit",
         PaddedDocument(limit),
         std::nullopt,
         withApp,
         PaddedDocument(limit),
         {}},
        {"a cache at the depth limit",
         NestedDocument(depth),
         std::nullopt,
         withApp,
         NestedDocument(depth),
         {}},
        {"a cache over the size limit",
         PaddedDocument(limit + 1),
         std::nullopt,
         Defaults(),
         PaddedDocument(limit + 1),
         {{LogLevel::Error,
           "AdmobKeysLoader: the cached ad-key document is larger than 65536 "
           "bytes; the keys stay as they were"}}},
        {"a cache nested too deep, then a good download",
         NestedDocument(depth + 1),
         R"({"BannerId": "net-banner"})",
         [] {
             // Built by a lambda called on the spot, because the entry needs a complete record as
             // one expression.
             AdmobKeysConfigModel k = Defaults();
             k.BannerId = "net-banner";
             return k;
         }(),
         R"({"BannerId": "net-banner"})",
         {{LogLevel::Error,
           "AdmobKeysLoader: the cached ad-key document is nested deeper than "
           "32 levels; the keys stay as they were"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDataDir(c.cache);
        // With no download in the case the body is an empty text that nobody fetches, since the
        // scene below switches downloading off.
        server.Answer(200, c.download.value_or(""));
        engine::ScopedLogCapture log;
        Start start(dataDir, LoaderScene(server.Url(), c.download.has_value()));
        auto received = start.CheckKeys();
        ASSERT_TRUE(received.has_value()) << "the ready callback must run";
        EXPECT_EQ(*received, c.expected) << received->ToString();
        EXPECT_EQ(CachedText(), c.cacheAfter);
        // An empty list is a check too: documents exactly at a limit must be accepted without a
        // word.
        EXPECT_EQ(LoaderEntries(log), c.lines);
    }
}

// Whatever the loader can't use gets one line naming fields and the result class, never a value
// (the values are the ad account's keys); a broken cache and a broken download say which.
TEST_F(AdmobKeysLoaderTest, ReportsWhatItCouldNotUseByFieldNeverByValue) {
    using engine::LogLevel;
    const std::string kept = "; those fields keep their values";
    const struct {
        const char* name;
        std::optional<std::string> cache;
        int status;  // 0: nothing listens
        std::string body;
        std::vector<std::pair<LogLevel, std::string>> lines;
    } cases[] = {
        {"values that are not strings",
         std::nullopt,
         200,
         R"({"AppId": 5, "BannerId": null, "NativeAdId": "secret-native"})",
         {{LogLevel::Warning,
           "AdmobKeysLoader: the downloaded ad-key document has values that "
           "are not strings for AppId, BannerId" +
               kept}}},
        {"misspelt keys",
         std::nullopt,
         200,
         R"({"appId": "secret-app", "BanerId": "secret-banner", "Comment": "secret-note"})",
         {{LogLevel::Warning,
           "AdmobKeysLoader: the downloaded ad-key document has misspelt keys for AppId, "
           "BannerId" +
               kept}}},
        {"both, in a cached document",
         R"({"AppId": ["secret-app"], "nativeadid": "secret-n"})",
         200,
         "{}",
         {{LogLevel::Warning,
           "AdmobKeysLoader: the cached ad-key document has values that are not strings for "
           "AppId; misspelt keys for NativeAdId" +
               kept}}},
        {"an HTTP error",
         std::nullopt,
         404,
         "secret-body",
         {{LogLevel::Warning,
           "AdmobKeysLoader: the ad-key download failed (protocol error: "
           "HTTP/1.1 404 Not Found); the keys stay as they were"}}},
        {"a broken cache and a broken download",
         R"({"AppId": "secret-app)",
         200,
         R"({"AppId": "secret-app)",
         {{LogLevel::Error,
           "AdmobKeysLoader: the cached ad-key document is not valid JSON; the "
           "keys stay as they were"},
          {LogLevel::Error,
           "AdmobKeysLoader: the downloaded ad-key document is not valid JSON; "
           "the keys stay as they were"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDataDir(c.cache);
        server.Answer(c.status, c.body);
        engine::ScopedLogCapture log;
        Start start(dataDir, LoaderScene(server.Url(), true));
        ASSERT_TRUE(start.CheckKeys().has_value());
        EXPECT_EQ(LoaderEntries(log), c.lines);
        // Searches the whole log and not just the loader's lines, so a value printed by the engine
        // or the transport fails the test as well.
        for (auto& line : log->Lines())
            EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
    }

    // No server at all: the result class and the reason.
    FreshDataDir();
    engine::ScopedLogCapture log;
    Start start(dataDir, LoaderScene(closedPort.Url("/keys.json"), true));
    ASSERT_TRUE(start.CheckKeys().has_value());
    auto lines = LoaderLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Warning);
    // Only the beginning is compared, because the reason after it comes from below the loader and
    // may be worded differently from one system to another.
    EXPECT_TRUE(lines[0].text.starts_with(
        "AdmobKeysLoader: the ad-key download failed (connection error: "))
        << lines[0].text;
}

// Only silence was bounded before: a server that keeps sending could hold the ads' start for good.
TEST_F(AdmobKeysLoaderTest, ATricklingKeyServerEndsAsAFailedDownloadAtTheDeadline) {
    // Announces 1000 bytes but sends at most 51, one brace and 50 spaces, so the body is never
    // complete. The steady bytes keep the connection from going silent, which leaves the total
    // time limit to end it. The loop stops early once a write fails.
    webtest::LoopbackServer trickle([](webtest::Exchange& e) {
        e.Write(webtest::Exchange::StatusLine(200) + "\r\nContent-Length: 1000\r\n\r\n{");
        // Five seconds of it: far past the deadline, and short if the deadline fails.
        for (int i = 0; i < 50 && e.Write(" "); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    engine::ScopedLogCapture log;
    Start start(dataDir, LoaderScene(trickle.Url("/keys.json"), true, 1,
                                     R"(, "downloadTimeoutSeconds": 1)"));
    // Real time on a clock that can't be set back. The server goes on for about five seconds, so
    // finishing sooner shows that the one-second limit ended the download and not the server.
    const auto begin = std::chrono::steady_clock::now();
    auto received = start.CheckKeys();
    ASSERT_TRUE(received.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(*received, Defaults());
    EXPECT_EQ(CachedText(), std::nullopt);
    auto lines = LoaderLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              "AdmobKeysLoader: the ad-key download failed (connection error: Transfer timed out: "
              "not finished within 1 seconds); the keys stay as they were");
}

// The cache is only ever a text that applied, unless the prefs file was changed behind the app's
// back; such a text is reported and changes nothing.
TEST_F(AdmobKeysLoaderTest, ACacheThatIsNotAKeyDocumentLeavesTheDefaults) {
    FreshDataDir("not json");
    engine::ScopedLogCapture log;
    Start start(dataDir, LoaderScene(closedPort.Url("/"), false));
    EXPECT_EQ(*start.Loader().ActualAppKeys(), Defaults());
    EXPECT_EQ(
        log->Count(
            "AdmobKeysLoader: the cached ad-key document is not valid JSON; the keys stay as they "
            "were"),
        1u);
}

}  // namespace

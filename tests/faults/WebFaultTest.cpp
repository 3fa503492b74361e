#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "FaultTestSupport.h"
#include "ads/AdmobKeysLoader.h"
#include "ads/AdsTestSupport.h"
#include "core/CoreTestSupport.h"
#include "core/InternetHelper.h"
#include "platform/engine/Application.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/web/LoopbackServer.h"
#include "platform/web/WebRequest.h"
#include "support/Frames.h"

namespace {

using Clock = std::chrono::steady_clock;
using web::WebResult;
using webtest::Exchange;
using webtest::Gate;

// Short enough to keep the suite quick; the servers below hold far longer than any of them.
const web::WebLimits kLimits{
    .connectTimeoutSeconds = 5, .stallTimeoutSeconds = 1, .maxBodyBytes = 1u << 20};
// How long a request may take before it counts as not ended by the limits.
constexpr double kDeadlineSeconds = 15;
constexpr std::chrono::seconds kServerHold{60};

const std::string kDocument = R"({"AppId": "net-app", "InterstitialAdId": "net-inter"})";

std::string Head(std::string_view headers) {
    return Exchange::StatusLine(200) + "\r\nConnection: close\r\n" + std::string(headers) + "\r\n";
}
std::string LengthHead(std::size_t length) {
    return Head("Content-Length: " + std::to_string(length) + "\r\n");
}

// Writes 50 MB in pieces until the client has gone.
void FiftyMegabytes(Exchange& e, bool chunked) {
    static const std::string piece(1u << 20, 'z');
    for (int i = 0; i < 50; ++i) {
        if (!e.Write(chunked ? Exchange::Chunk(piece) : piece))
            return;
    }
    if (chunked)
        e.Write(Exchange::Chunk(""));
}

// What a fault's handler may wait on: the gate opens when the server shuts down, and `chunks`
// lets each paced answer send one piece at each step of the fixture's pacer.
struct ServerHold : Gate {
    webtest::StepGate chunks;
};

struct WebFault {
    const char* name;
    std::function<void(Exchange&, ServerHold&)> serve;
    WebResult result;
    const char* errorPart;  // in the error text; empty for a success
};

// A paced answer: a piece each fifth of the stall limit, eight in all, so it lasts longer than
// the limit in all but is never silent for long.
constexpr int kPacedPieces = 8;
constexpr std::chrono::milliseconds kPaceStep{200};

const WebFault kFaults[] = {
    {"answers slowly",
     [](Exchange& e, ServerHold& hold) {
         e.Write(LengthHead(kDocument.size()));
         for (int piece = 0; piece < kPacedPieces; ++piece) {
             if (!hold.chunks.Pass(kServerHold))
                 return;
             const std::size_t begin = piece * kDocument.size() / kPacedPieces;
             e.Write(
                 kDocument.substr(begin, (piece + 1) * kDocument.size() / kPacedPieces - begin));
         }
     },
     WebResult::Success, ""},
    {"stalls mid-body",
     [](Exchange& e, ServerHold& hold) {
         e.Write(LengthHead(kDocument.size()) + kDocument.substr(0, 10));
         hold.WaitOpen(kServerHold);
     },
     WebResult::ConnectionError, "stalled"},
    {"sends a 50 MB body with its length",
     [](Exchange& e, ServerHold&) {
         if (e.Write(LengthHead(50u << 20)))
             FiftyMegabytes(e, false);
     },
     WebResult::DataProcessingError, "body exceeds"},
    {"sends a 50 MB body in chunks",
     [](Exchange& e, ServerHold&) {
         if (e.Write(Head("Transfer-Encoding: chunked\r\n")))
             FiftyMegabytes(e, true);
     },
     WebResult::DataProcessingError, "body exceeds"},
    {"closes the connection mid-body",
     [](Exchange& e, ServerHold&) {
         e.Write(LengthHead(kDocument.size()) + kDocument.substr(0, 10));
     },
     WebResult::ConnectionError, "closed"},
    {"closes the connection before answering", [](Exchange&, ServerHold&) {},
     WebResult::ConnectionError, "Empty reply"},
};

// A loopback server with one fault; whatever it holds is let go before it shuts down. Paced
// answers get their pieces from the pacer, one a step while any handler waits for one: the app's
// start-up probe and the install's may be served side by side.
class FaultServer {
public:
    explicit FaultServer(const WebFault& fault)
        : m_server([this, serve = fault.serve](Exchange& e) { serve(e, m_hold); }), m_pacer([this] {
              while (m_hold.chunks.WaitForPasser(kServerHold)) {
                  std::this_thread::sleep_for(kPaceStep);
                  m_hold.chunks.Step();
              }
          }) {}
    ~FaultServer() {
        m_hold.Open();
        m_hold.chunks.Close();
        m_pacer.join();
    }
    std::string Url(std::string_view target) const { return m_server.Url(target); }
    std::string Host() const { return m_server.Host(); }

private:
    ServerHold m_hold;  // before the server, which joins the handlers that wait on it
    webtest::LoopbackServer m_server;
    std::thread m_pacer;
};

// The limits above, and the transport if one is given, until the end of the scope.
class ScopedWeb {
public:
    explicit ScopedWeb(std::shared_ptr<web::WebTransport> transport = nullptr)
        : m_saved(web::GetLimits()), m_ownsTransport(transport != nullptr) {
        if (m_ownsTransport)
            web::SetTransport(std::move(transport));
        web::SetLimits(kLimits);
    }
    ~ScopedWeb() {
        web::SetLimits(m_saved);
        if (m_ownsTransport)
            web::SetTransport(nullptr);
    }
    ScopedWeb(const ScopedWeb&) = delete;
    ScopedWeb& operator=(const ScopedWeb&) = delete;

private:
    web::WebLimits m_saved;
    bool m_ownsTransport;
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(FaultWeb, EachServerFaultEndsInItsResultClassWithinTheLimits) {
    for (const WebFault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        coretest::AppFixture app;
        web::SetLimits(kLimits);
        FaultServer server(fault);
        const auto start = Clock::now();
        auto request = web::WebRequest::Get(server.Url("/keys.json"));
        request->SendWebRequest();
        while (!request->IsDone() && SecondsSince(start) < kDeadlineSeconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(request->IsDone()) << "not ended within " << kDeadlineSeconds << " s";
        EXPECT_EQ(request->Result(), fault.result) << request->Error();
        EXPECT_NE(request->Error().find(fault.errorPart), std::string::npos) << request->Error();
        if (fault.result == WebResult::Success) {
            EXPECT_EQ(request->Text(), kDocument);
            EXPECT_GT(SecondsSince(start), kLimits.stallTimeoutSeconds)
                << "a slow answer lasts longer in all than the stall limit";
        } else {
            EXPECT_TRUE(request->Bytes().empty());
        }
        std::printf("[ FAULT    ] web request, server %s: %s after %.2f s\n", fault.name,
                    request->Error().empty() ? "success" : request->Error().c_str(),
                    SecondsSince(start));
    }
}

TEST(FaultWeb, TheProbeAnswersOnceWithItsLineWhateverTheServerDoes) {
    for (const WebFault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        coretest::AppFixture app;
        web::SetLimits(kLimits);
        FaultServer server(fault);
        app.Scene().SetOverrides({{"", "InternetHelper", "probeHost", server.Host()}});
        engine::ScopedLogCapture log;
        std::optional<bool> answer;
        int answers = 0;
        InternetHelper::Instance()->CheckInternetConnection([&](bool connected) {
            answer = connected;
            ++answers;
        });
        ASSERT_TRUE(app.RunUntil([&] { return answer.has_value(); }, kDeadlineSeconds));
        ASSERT_TRUE(app.RunUntilIdle()) << "the request is over: no second answer can come";
        EXPECT_EQ(answers, 1);
        const bool success = fault.result == WebResult::Success;
        EXPECT_EQ(*answer, success);
        auto lines = log->Lines();
        ASSERT_EQ(lines.size(), 1u);
        if (success) {
            EXPECT_EQ(lines[0].text, "CheckConnection:\nReceived " + kDocument);
        } else {
            EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
            EXPECT_TRUE(lines[0].text.starts_with("CheckConnection: Error: ")) << lines[0].text;
            EXPECT_NE(lines[0].text.find(fault.errorPart), std::string::npos) << lines[0].text;
        }
    }
}

// The probe of a manual install meets the faulty server: the install still goes on, with the
// offer when it got through and without a connection when it did not.
TEST(FaultWeb, AnInstallGoesOnWhateverTheProbeServerDoes) {
    for (const WebFault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        faulttest::InstallApp flow;
        ScopedWeb limits;
        FaultServer server(fault);
        ASSERT_EQ(flow.Start(server.Host()), "");
        flow.Tap(faulttest::kManualButton);
        ASSERT_TRUE(flow.core->InstallBlocked);
        ASSERT_TRUE(
            flow.app.RunUntil([&] { return !flow.core->InstallBlocked; }, kDeadlineSeconds));
        if (fault.result == WebResult::Success) {
            EXPECT_TRUE(flow.IsShown("UI/WatchAd"));
            EXPECT_TRUE(flow.app.bridge->ApplyModCalls().empty());
        } else {
            EXPECT_FALSE(flow.IsShown("UI/WatchAd"));
            ASSERT_TRUE(flow.app.RunUntil([&] { return flow.IsShown("UI/SaveResult"); }));
            EXPECT_EQ(flow.ResultText(), faulttest::kSaved);
            EXPECT_EQ(flow.app.bridge->ApplyModCalls().size(), 1u);
        }
    }
}

std::string KeysScene(const std::string& url) {
    return R"({"objects": [
  {"name": "Keys", "components": [{"type": "AdmobKeysLoader", "configUrl": ")" +
           url + R"(",
     "defaultAppKeys": {"Version": "v1", "AppId": "default-app", "BannerId": "default-banner",
                        "InterstitialAdId": "default-inter", "RewardedAdId": "default-rewarded",
                        "NativeAdId": "default-native"}}]},
  {"name": "Managers", "components": [
     {"type": "Core", "enabled": false}, {"type": "AdsManager"}, {"type": "ConnectionHandlers"},
     {"type": "WindowsManager"}, {"type": "SoundsManager"}, {"type": "TweenController"}]},
  {"name": "Tavir", "components": [{"type": "TavirAdsManager"}]}
]})";
}

// The ad-key document comes from the faulty server: a document that arrived replaces the keys
// and the cache; anything else leaves the cached keys, or the scene's without a cache, and the
// primary SDK starts with them either way.
TEST(FaultWeb, TheKeyLoaderFallsBackAndTheSdkStartsWhateverTheServerDoes) {
    const std::string cached = R"({"AppId": "cached-app", "InterstitialAdId": "cached-inter"})";
    struct RestoreDataPath {
        std::string saved = engine::Application::PersistentDataPath();
        ~RestoreDataPath() { engine::Application::SetPersistentDataPath(saved); }
    } restoreDataPath;
    web::CurlTransport::GlobalInit();
    ScopedWeb network(std::make_shared<web::CurlTransport>());
    for (const WebFault& fault : kFaults) {
        for (bool withCache : {true, false}) {
            SCOPED_TRACE(std::string(fault.name) + (withCache ? ", a cache" : ", no cache"));
            storage_test::TempDir dataDir;
            const std::string prefsPath = (dataDir / "prefs.json").string();
            if (withCache) {
                engine::PlayerPrefs prefs(prefsPath);
                prefs.SetString(AdmobKeysLoader::kCacheKey, cached);
                ASSERT_TRUE(prefs.Save());
            }
            engine::Application::SetPersistentDataPath(dataDir.Path().string());
            FaultServer server(fault);
            adtest::AdsFixture ads;
            ads.Load(KeysScene(server.Url("/keys.json")));
            testsupport::RunFramesUntil([&] { ads.RunFrames(1); },
                                        [&] { return !ads.admobSdk->initialized.empty(); },
                                        kDeadlineSeconds);
            ads.RunFor(1.0);
            ads.RunFrames(2);

            const bool success = fault.result == WebResult::Success;
            const std::string source = success ? "net" : withCache ? "cached" : "default";
            EXPECT_EQ(ads.admobSdk->initialized, std::vector<std::string>{source + "-app"});
            ASSERT_FALSE(ads.admobSdk->interstitials.empty()) << "the SDK's start-up step ran";
            EXPECT_EQ(ads.admobSdk->interstitials.back()->adUnit, source + "-inter");
            engine::PlayerPrefs after(prefsPath);
            after.Load();
            const std::string cacheAfter = success ? kDocument : withCache ? cached : "";
            EXPECT_EQ(after.GetString(AdmobKeysLoader::kCacheKey), cacheAfter);
        }
    }
}

}  // namespace

/*
 * Ties the component to the ad SDK. The first live instance becomes the shared one; starting it
 * initializes the SDK and registers it as a listener. A show parks its callback in one member, and
 * the listener's finish event, or the show call itself when the placement isn't ready, takes it
 * out and runs it. Banners bypass that member: a successful load leads straight to showing.
 */
#include "ads/TavirAdsManager.h"

#include "platform/engine/Application.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"

ENGINE_REGISTER_COMPONENT(TavirAdsManager);

namespace {
constexpr const char* kBannerPlacement = "Banner_Android";

std::string BoolText(bool value) {
    return value ? "True" : "False";
}
}  // namespace

void TavirAdsManager::OnCreate() {
    if (instance) {
        engine::Log::Warning("Multiple Ads Manager manager found, please use only one.");
        return;
    }
    instance = this;
}

void TavirAdsManager::OnDestroy() {
    // A duplicate never became the shared instance, so its destruction must leave the handle
    // alone.
    if (instance.Get() == this)
        instance.Reset();
    // Null if the component goes before OnStart ran. The token is handed back to the SDK that
    // issued it, which need not be the current one by now.
    if (m_listeningSdk) {
        m_listeningSdk->RemoveListener(m_listenerToken);
        m_listeningSdk.reset();
    }
}

void TavirAdsManager::OnStart() {
    std::string gameId = androidAdsID;
    if (engine::Application::Platform() != engine::PlatformKind::Android)
        engine::Log::Error("ADS->: Current platform neither Android, nor iOS");
    m_listeningSdk = tavir::CurrentSdk();
    m_listeningSdk->Initialize(gameId, isTestMode);
    m_listenerToken = m_listeningSdk->AddListener(*this);
}

void TavirAdsManager::LogReadiness() {
    auto sdk = tavir::CurrentSdk();
    engine::Log::Info("IsVideoAdReady! Initialized -> " + BoolText(sdk->IsInitialized()) +
                      " Is Ready v -> " + BoolText(sdk->IsReady()) + " Is Ready v -> " +
                      BoolText(sdk->IsReady("Interstitial_Android")) + " Is Ready rev v -> " +
                      BoolText(sdk->IsReady("Rewarded_Android")));
}

bool TavirAdsManager::IsVideoAdReady(const std::string& type) {
    LogReadiness();
    auto sdk = tavir::CurrentSdk();
    // The placement is asked about only once the SDK reports itself initialized.
    return sdk->IsInitialized() && sdk->IsReady(type);
}

void TavirAdsManager::ShowAd(const std::string& type, ShowCallback callback) {
    // Stored before Show, because OnAdsFinish finds the callback only in this member.
    showAdsCallback = std::move(callback);
    LogReadiness();
    auto sdk = tavir::CurrentSdk();
    if (sdk->IsReady(type)) {
        sdk->Show(type);
        return;
    }
    // The member is emptied before the call, so a callback that starts another show can store its
    // own without losing it afterwards.
    if (auto pending = std::exchange(showAdsCallback, nullptr))
        pending(tavir::ShowResult::Finished);
}

void TavirAdsManager::OnAdsFinish(const std::string&, tavir::ShowResult result) {
    // Whichever show ends completes the one pending callback.
    if (auto pending = std::exchange(showAdsCallback, nullptr))
        pending(result);
}

void TavirAdsManager::OnAdsReady(const std::string&) {
    // Set by the first ready event of whichever placement and not cleared again; ask
    // IsVideoAdReady about a particular one.
    isAdsReady = true;
}
void TavirAdsManager::OnAdsError(const std::string&) {}
void TavirAdsManager::OnAdsStart(const std::string&) {}

void TavirAdsManager::ShowBanner() {
    engine::Log::Info("SHOW BANNER TAVIR");
    auto sdk = tavir::CurrentSdk();
    sdk->SetBannerPosition(tavir::BannerPosition::BottomCenter);
    // The load can end after this component is gone, so both callbacks test the handle first.
    engine::Handle<TavirAdsManager> self(this);
    sdk->LoadBanner(kBannerPlacement, {[self] {
                                           if (self)
                                               self->OnLoadBannerSuccess();
                                       },
                                       [self](const std::string& message) {
                                           if (self)
                                               self->OnLoadBannerFail(message);
                                       }});
}

void TavirAdsManager::OnLoadBannerSuccess() {
    tavir::CurrentSdk()->ShowBanner(kBannerPlacement, {[] {}, [] {}});
}

void TavirAdsManager::OnLoadBannerFail(const std::string& message) {
    engine::Log::Warning("->>>> OnLoadBannerFail reason : " + message);
}

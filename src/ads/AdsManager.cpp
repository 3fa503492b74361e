/*
 * Runs the ad flow of the app on two networks: AdMob first, the Tavir network when AdMob has
 * nothing ready. Nothing is requested from AdMob until the key loader hands over the ad-unit ids;
 * after that the first ads are queued, and each interstitial or rewarded ad that closes is
 * replaced by a new one. A caller's continuation is parked in a member while an ad loads or shows,
 * and is run by the close event or by the timeout that ends the wait. SDK events and most calls
 * that show or replace an ad pass through the SDK's executor, and the queued work holds a handle
 * instead of a bare pointer, so it does nothing once the manager is gone.
 */
#include "ads/AdsManager.h"

#include <charconv>

#include "ads/AdmobKeysLoader.h"
#include "ads/NativeAdsManager.h"
#include "ads/TavirAdsManager.h"
#include "core/Core.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(AdsManager);

namespace {

constexpr const char* kInterstitialPlacement = "Interstitial_Android";
constexpr const char* kRewardedPlacement = "Rewarded_Android";
// Both the pause between two readiness checks and the amount each check adds to waitTime, so the
// two waiting loops count time in these steps and don't read a clock.
constexpr float kCheckDelay = 0.1f;
// Replaces popupDelay as the limit of each network's wait once the first ad run is over.
constexpr float kLaterPopupDelay = 1.0f;

// The shortest text that reads back as the same single-precision value ("5.0999975").
std::string FloatText(float value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the string is built from the range it filled.
    return error == std::errc{} ? std::string(buffer, end) : std::string("?");
}

// Does nothing when there is no Core or no windows manager, so the ad flow can call it on every
// way out, whether or not a popup is up.
void HideLoadingAdPopup() {
    if (Core* core = Core::Instance(); core && core->WindowsManager())
        core->WindowsManager()->HideLoadingAdPopup();
}

// Without a Core this counts as a later run, which gives the short wait.
bool IsFirstAdRun() {
    Core* core = Core::Instance();
    return core && core->IsFirstAdRun;
}

void ClearFirstAdRun() {
    if (Core* core = Core::Instance())
        core->IsFirstAdRun = false;
}

// A pending continuation is taken before it runs, so one that starts a new request keeps it.
void RunAndClear(std::function<void()>& pending) {
    if (auto action = std::exchange(pending, nullptr))
        action();
}

// A continuation that stays in place may be replaced while it runs; it runs from a copy.
void RunKept(const std::function<void()>& pending) {
    if (auto action = pending)
        action();
}

}  // namespace

// Makes a handler that drops the event's arguments and only queues the member call. The handle is
// resolved inside the queued work, not when the event is raised, so a manager destroyed between
// the two is skipped.
template <class... Args>
std::function<void(Args...)> AdsManager::OnMainThread(void (AdsManager::*handler)()) {
    engine::Handle<AdsManager> self(this);
    return [self, handler](Args...) {
        admob::ExecuteInUpdate([self, handler] {
            if (AdsManager* manager = self.Get())
                (manager->*handler)();
        });
    };
}

void AdsManager::Reflect(engine::FieldVisitor& v) {
    v.Field("nativeAdsManagers", nativeAdsManagers);
    v.Field("popupDelay", popupDelay);
    v.Field("interstitialMinSeconds", interstitialMinSeconds);
}

void AdsManager::OnCreate() {
    if (!instance) {
        instance = this;
    } else {
        // The duplicate leaves before it reaches CheckKeys. That call acts only once, so the
        // surviving manager has to be the one that makes it.
        DestroyAsDuplicateOf(*instance);
        return;
    }
    GetGameObject().KeepAcrossSceneLoads();
    // Without a key loader in the scene the SDK is never started, and every wait runs out.
    AdmobKeysLoader* loader = AdmobKeysLoader::Instance();
    if (!loader)
        return;
    engine::Handle<AdsManager> self(this);
    loader->CheckKeys([self](std::shared_ptr<AdmobKeysConfigModel> keys) {
        if (self)
            self->HandleKeysReady(std::move(keys));
    });
}

// The ads are shared objects that may outlive this manager, so its handlers are taken off them
// here. Each ad may still be unmade, for example when the keys never arrived, hence the null
// tests.
void AdsManager::OnDestroy() {
    if (bannerView) {
        bannerView->OnAdLoaded.Unsubscribe(m_bannerTokens.loaded);
        bannerView->OnAdClosed.Unsubscribe(m_bannerTokens.closed);
        bannerView->OnAdFailedToLoad.Unsubscribe(m_bannerTokens.failed);
    }
    if (interstitialAd)
        interstitialAd->OnAdClosed.Unsubscribe(m_interstitialClosedToken);
    if (rewardedAd) {
        rewardedAd->OnUserEarnedReward.Unsubscribe(m_rewardedTokens.earned);
        rewardedAd->OnAdClosed.Unsubscribe(m_rewardedTokens.closed);
        rewardedAd->OnAdFailedToLoad.Unsubscribe(m_rewardedTokens.failed);
    }
}

void AdsManager::HandleKeysReady(std::shared_ptr<AdmobKeysConfigModel> keys) {
    // The keys are stored before anything else because both InitAds and RequestBanner read the ad
    // ids from this member.
    admobConfigModel = std::move(keys);
    StartTask(InitAds());
    // However many banner requests came before the keys, they left one flag and so make one
    // banner. It is requested here, without waiting for the start-up step that loads the other
    // ads.
    if (std::exchange(bannerRequestWaitsForKeys, false))
        RequestBanner();
}

engine::Task AdsManager::InitAds() {
    admob::CurrentSdk()->Initialize(admobConfigModel->AppId);
    // Initialize is given no completion callback; a fixed second separates it from the first
    // interstitial and rewarded requests.
    co_await engine::Seconds{1};
    HandleInitCompleteAction();
}

void AdsManager::HandleInitCompleteAction() {
    engine::Handle<AdsManager> self(this);
    admob::ExecuteInUpdate([self] {
        if (self)
            self->StartUpStep();
    });
}

void AdsManager::StartUpStep() {
    CreateAndLoadInterstitial();
    CreateAndLoadRewardedAd();
    // Means that start-up has run and the first ads were asked for, not that one of them has
    // loaded.
    isAdmobReady = true;
    engine::Log::Info(std::string("IS ADMOB READY: ") + (isAdmobReady ? "True" : "False"));
    RequestNewNative();
}

void AdsManager::RequestBanner() {
    if (!admobConfigModel) {
        bannerRequestWaitsForKeys = true;
        return;
    }
    const std::string& adUnit = admobConfigModel->BannerId;
    if (bannerView) {
        bannerView->OnAdLoaded.Unsubscribe(m_bannerTokens.loaded);
        bannerView->OnAdClosed.Unsubscribe(m_bannerTokens.closed);
        bannerView->OnAdFailedToLoad.Unsubscribe(m_bannerTokens.failed);
        // From here until the new banner's load event no banner counts as shown. The old handlers
        // are already off, so destroying the old banner can't report back into this state.
        currentBanner = BannerShown::None;
        bannerView->Destroy();
    }
    auto sdk = admob::CurrentSdk();
    admob::AdSize size =
        sdk->CurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(admob::AdSize::FullWidth);
    bannerView = sdk->CreateBannerView(adUnit, size, admob::AdPosition::Bottom);
    // The handlers are attached before LoadAd, so an event raised during the load isn't missed.
    // The tokens are kept because Unsubscribe needs them when the banner is replaced or the
    // manager destroyed.
    m_bannerTokens.loaded =
        bannerView->OnAdLoaded.Subscribe(OnMainThread(&AdsManager::HandleOnBannerLoaded));
    m_bannerTokens.closed =
        bannerView->OnAdClosed.Subscribe(OnMainThread(&AdsManager::HandleOnBannerClosed));
    m_bannerTokens.failed = bannerView->OnAdFailedToLoad.Subscribe(
        OnMainThread<admob::AdError>(&AdsManager::HandleOnBannerFailed));
    bannerView->LoadAd(CreateAdRequest());
    engine::Log::Info("REQUEST BANNER ADMOB");
}

void AdsManager::CreateAndLoadInterstitial() {
    engine::Handle<AdsManager> self(this);
    admob::ExecuteInUpdate([self] {
        if (self)
            self->CreateAndLoadInterstitialAd();
    });
}

// Replaces whatever interstitial is held, loaded or not. Call it on the main thread;
// CreateAndLoadInterstitial is the queued way in.
void AdsManager::CreateAndLoadInterstitialAd() {
    if (!admobConfigModel)
        return;
    const std::string& adUnit = admobConfigModel->InterstitialAdId;
    if (interstitialAd) {
        interstitialAd->OnAdClosed.Unsubscribe(m_interstitialClosedToken);
        interstitialAd->Destroy();
        interstitialAd.reset();
    }
    interstitialAd = admob::CurrentSdk()->CreateInterstitialAd(adUnit);
    m_interstitialClosedToken = interstitialAd->OnAdClosed.Subscribe(
        OnMainThread(&AdsManager::HandleOnInterstitialAdClosed));
    interstitialAd->LoadAd(CreateAdRequest());
}

bool AdsManager::IsInterstitialLoaded() const {
    return interstitialAd && interstitialAd->IsLoaded();
}

void AdsManager::ShowInterstitial(std::function<void()> callback) {
    // A null callback leaves the pending continuation alone. LoadInterstitialsAdmob relies on
    // this: it parks the callback first and later shows the ad with nullptr.
    if (callback)
        OnAdsShown = std::move(callback);
    if (IsInterstitialLoaded()) {
        engine::Log::Info("SHOW");
        // The spacing is counted from the moment the show is queued, not from when the ad closes.
        NoteInterstitialShown();
        engine::Handle<AdsManager> self(this);
        admob::ExecuteInUpdate([self] {
            // Tested again because the interstitial may have been replaced or dropped before the
            // queued work runs. The continuation is not run here; it waits for the ad's close
            // event.
            if (self && self->interstitialAd)
                self->interstitialAd->Show();
        });
        return;
    }
    engine::Log::Info("SHOW 2");
    // AdMob had nothing to show, so a fresh interstitial is queued for a later request while this
    // one falls back to the other network.
    CreateAndLoadInterstitial();
    TavirAdsManager* tavir = TavirAdsManager::Instance();
    if (tavir && tavir->IsVideoAdReady(kInterstitialPlacement)) {
        NoteInterstitialShown();
        engine::Handle<AdsManager> self(this);
        // The result is ignored: a skipped or failed ad lets the caller go on just as a finished
        // one does.
        tavir->ShowAd(kInterstitialPlacement, [self](tavir::ShowResult) {
            if (self)
                self->RunAdsShown();
        });
    } else {
        RunAdsShown();
    }
}

void AdsManager::HandleOnInterstitialAdClosed() {
    RunAdsShown();
    // A shown interstitial isn't reused, so closing one starts loading the next. This already runs
    // on the main thread, so the replacement is made directly.
    CreateAndLoadInterstitialAd();
}

void AdsManager::ShowAdmobInterstitial(std::function<void()> callback) {
    HideLoadingAdPopup();
    ShowInterstitial(std::move(callback));
}

void AdsManager::RunAdsShown() {
    RunAndClear(OnAdsShown);
}

void AdsManager::NoteInterstitialShown() {
    interstitialShown = true;
    lastInterstitialShownAt = engine::Engine::Current().Time();
}

bool AdsManager::IsTooSoonForAnInterstitial() const {
    // Take a minimum of 30 with the last ad at 100: a request at 120 is refused, since 20 is under
    // 30, and one at 130 may show an ad. The interstitialShown test is needed because the stored
    // time starts at 0 and would otherwise block requests early in the run.
    return interstitialMinSeconds > 0 && interstitialShown &&
           engine::Engine::Current().Time() - lastInterstitialShownAt < interstitialMinSeconds;
}

void AdsManager::LoadAdmobInterstitial(std::function<void()> callback) {
    Core* core = Core::Instance();
    if (core && (core->IsInternetConnected || core->IsFirstAdRun) && IsTooSoonForAnInterstitial()) {
        engine::Log::Info("NO INTERSTITIAL: " +
                          FloatText(static_cast<float>(engine::Engine::Current().Time() -
                                                       lastInterstitialShownAt)) +
                          " s since the last one, under interstitialMinSeconds " +
                          FloatText(interstitialMinSeconds));
        // The caller showed the loading popup for a wait that doesn't come.
        HideLoadingAdPopup();
        // Called directly and never parked in OnAdsShown, so a continuation already waiting there
        // is untouched.
        if (callback)
            callback();
    } else if (core && (core->IsInternetConnected || core->IsFirstAdRun)) {
        // Needs a connection or the first ad run, so an offline first request still goes through
        // the waits. Without a Core, or offline later on, the callback runs at once.
        loadingTask = StartTask(LoadInterstitialsAdmob(std::move(callback)));
    } else if (callback) {
        callback();
    }
}

engine::Task AdsManager::LoadInterstitialsAdmob(std::function<void()> callback) {
    if (callback)
        OnAdsShown = std::move(callback);
    // A Tavir banner that is showing is left in place; otherwise the AdMob banner is renewed with
    // each interstitial request.
    if (currentBanner != BannerShown::TavirAds) {
        engine::Handle<AdsManager> self(this);
        admob::ExecuteInUpdate([self] {
            if (self)
                self->RequestBanner();
        });
    }
    waitTime = 0;
    const float curPopupDelay = IsFirstAdRun() ? popupDelay : kLaterPopupDelay;
    for (;;) {
        if (IsInterstitialLoaded()) {
            engine::Log::Info("SHOW INTERSTITITAL ADMOB");
            ClearFirstAdRun();
            ShowAdmobInterstitial(nullptr);
            co_return;
        }
        // Steps are added before the test, in single precision. With the limit of 1 the tenth
        // check gives up, after nine pauses. With the default popupDelay of 5, fifty steps add up
        // to slightly less than 5, so the fifty-first check gives up and logs 5.0999975.
        waitTime += kCheckDelay;
        if (waitTime >= curPopupDelay) {
            engine::Log::Info("TIME ADMOB: " + FloatText(waitTime));
            loadingTask.Stop();
            loadingTask = StartTask(LoadInterstititalsTavir());
            co_return;
        }
        co_await engine::Seconds{kCheckDelay};
    }
}

engine::Task AdsManager::LoadInterstititalsTavir() {
    engine::Log::Info("SHOW INTERSTITITAL TAVIR");
    waitTime = 0;
    // The first-run flag is still set if AdMob timed out, so this wait gets the long limit as
    // well. With a popupDelay of 5 a first request can wait about ten seconds in all, a later one
    // about two.
    const float curPopupDelay = IsFirstAdRun() ? popupDelay : kLaterPopupDelay;
    for (;;) {
        TavirAdsManager* tavir = TavirAdsManager::Instance();
        if (tavir && tavir->IsVideoAdReady(kInterstitialPlacement)) {
            ClearFirstAdRun();
            engine::Log::Info("SHOW INTERSTITITAL TAVIR");
            NoteInterstitialShown();
            HideLoadingAdPopup();
            engine::Handle<AdsManager> self(this);
            tavir->ShowAd(kInterstitialPlacement, [self](tavir::ShowResult) {
                HideLoadingAdPopup();
                if (self)
                    self->RunAdsShown();
            });
            // Skipped while an AdMob banner is up, so the two networks' banners don't show
            // together.
            if (currentBanner == BannerShown::TavirAds || currentBanner == BannerShown::None)
                tavir->ShowBanner();
            co_return;
        }
        waitTime += kCheckDelay;
        if (waitTime >= curPopupDelay) {
            engine::Log::Info("TIME TAVIR: " + FloatText(waitTime));
            HideLoadingAdPopup();
            // Giving up also ends the first ad run: later requests get the short wait and need a
            // connection.
            ClearFirstAdRun();
            // Runs after the popup is hidden, so the caller goes on with the screen already clear
            // of it.
            RunAdsShown();
            waitTime = 0;
            co_return;
        }
        co_await engine::Seconds{kCheckDelay};
    }
}

void AdsManager::CreateAndLoadRewardedAd() {
    if (!admobConfigModel)
        return;
    const std::string& adUnit = admobConfigModel->RewardedAdId;
    // The failure belongs to the previous ad. Left set, it would make IsRewardedAdLoaded refuse
    // the new one even after it loads.
    rewardedAdFailedToLoad = false;
    // The previous ad is dropped, not destroyed; it no longer reaches this manager.
    if (rewardedAd) {
        rewardedAd->OnUserEarnedReward.Unsubscribe(m_rewardedTokens.earned);
        rewardedAd->OnAdClosed.Unsubscribe(m_rewardedTokens.closed);
        rewardedAd->OnAdFailedToLoad.Unsubscribe(m_rewardedTokens.failed);
    }
    rewardedAd = admob::CurrentSdk()->CreateRewardedAd(adUnit);
    m_rewardedTokens.earned = rewardedAd->OnUserEarnedReward.Subscribe(
        OnMainThread<admob::Reward>(&AdsManager::HandleUserEarnedReward));
    m_rewardedTokens.closed =
        rewardedAd->OnAdClosed.Subscribe(OnMainThread(&AdsManager::HandleOnRewardedAdClosed));
    m_rewardedTokens.failed = rewardedAd->OnAdFailedToLoad.Subscribe(
        OnMainThread<admob::AdError>(&AdsManager::HandleRewardedFailedToLoad));
    rewardedAd->LoadAd(CreateAdRequest());
}

void AdsManager::HandleRewardedFailedToLoad() {
    engine::Log::Info("HandleRewardedFailedToLoad !!!");
    rewardedAdFailedToLoad = true;
}

void AdsManager::HandleUserEarnedReward() {
    // Only noted here. The caller's success callback waits for the close event, so it doesn't run
    // while the ad is still on screen.
    rewardEarned = true;
}

void AdsManager::HandleOnRewardedAdClosed() {
    // Relies on the reward event being handled before the close event. The flag is cleared as it
    // is read, so one reward pays out once.
    if (std::exchange(rewardEarned, false)) {
        RunKept(OnRewardEarned);
    } else {
        // Closed before its reward: the request ends as a failed one, so the install goes on.
        RunAndClear(OnRewardedFailed);
    }
    RunAdsShown();
    engine::Handle<AdsManager> self(this);
    // Queued so that the closed ad is replaced in a later step, after the continuations above have
    // run.
    admob::ExecuteInUpdate([self] {
        if (self)
            self->CreateAndLoadRewardedAd();
    });
}

bool AdsManager::IsRewardedAdLoaded() const {
    return rewardedAd && rewardedAd->IsLoaded() && !rewardedAdFailedToLoad;
}

void AdsManager::ShowRewarded(std::function<void()> callbackEarned,
                              std::function<void()> onFailCallback) {
    engine::Log::Info("ADS: SHOW REWARDED");
    // Clears a reward left over from an earlier ad, which would otherwise count for this one.
    rewardEarned = false;
    if (onFailCallback)
        OnRewardedFailed = std::move(onFailCallback);
    if (rewardedAd && rewardedAd->IsLoaded()) {
        OnRewardEarned = std::move(callbackEarned);
        engine::Handle<AdsManager> self(this);
        admob::ExecuteInUpdate([self] {
            if (self && self->rewardedAd)
                self->rewardedAd->Show();
        });
        return;
    }
    RunAndClear(OnRewardedFailed);
    engine::Log::Warning("Rewarded ad not loaded!");
}

void AdsManager::ShowRewardedAdsCombined(std::function<void()> onSuccess,
                                         std::function<void()> onFail) {
    struct Request {
        std::function<void()> onSuccess;
        std::function<void()> onFail;
        engine::Handle<AdsManager> manager;
    };
    // Shared by the callbacks of both networks, so the caller's functions live as long as any
    // callback that may still run. It takes copies because onFail is moved into the member next.
    auto request =
        std::make_shared<Request>(Request{onSuccess, onFail, engine::Handle<AdsManager>(this)});
    // Parked for the ways out that don't go through ShowRewarded: a Tavir ad that didn't finish,
    // and no ad at all. On the AdMob path ShowRewarded replaces it with the wrapper passed below.
    OnRewardedFailed = std::move(onFail);

    if (IsRewardedAdLoaded()) {
        engine::Log::Info("ADS: show admob");
        ShowRewarded(
            [request] {
                engine::Log::Warning("->>>>> REWARD EARNED");
                if (request->onSuccess)
                    request->onSuccess();
            },
            [request] {
                // Cleared before onFail runs, so a new rewarded request started from onFail keeps
                // the failure callback it sets.
                if (AdsManager* manager = request->manager.Get())
                    manager->OnRewardedFailed = nullptr;
                if (request->onFail)
                    request->onFail();
            });
        return;
    }
    TavirAdsManager* tavir = TavirAdsManager::Instance();
    if (tavir && tavir->IsVideoAdReady(kRewardedPlacement)) {
        engine::Log::Info("ADS: show tavir ads");
        tavir->ShowAd(kRewardedPlacement, [request](tavir::ShowResult result) {
            // Only a finished ad earns the reward; any other result counts as a failure.
            if (result == tavir::ShowResult::Finished) {
                if (request->onSuccess)
                    request->onSuccess();
                return;
            }
            if (AdsManager* manager = request->manager.Get())
                RunAndClear(manager->OnRewardedFailed);
        });
        return;
    }
    engine::Log::Info("ADS: any ads not ready");
    RunKept(OnRewardedFailed);
}

void AdsManager::RequestNewNative() {
    for (auto& handle : nativeAdsManagers) {
        NativeAdsManager* panel = handle.Get();
        // A panel that is gone, inactive or disabled is passed over and gets no request from this
        // call.
        if (panel && panel->IsActiveAndEnabled())
            panel->RequestNativeAd();
    }
}

#pragma once

// The secondary ad network's SDK, as the app uses it: initialization with a game identifier and a
// test-mode flag, listeners, readiness by placement, shows with a show result, and a banner at the
// bottom centre. Ads are addressed by placement name; the SDK holds them.
//
// Everything runs on the main thread: the SDK delivers its notifications and callbacks through
// its own per-frame executor.

#include <functional>
#include <memory>
#include <string>

namespace tavir {

enum class ShowResult { Failed, Skipped, Finished };

enum class BannerPosition { BottomCenter };

// Notifications of one SDK. A listener stays registered until it is removed by its token.
class Listener {
public:
    virtual ~Listener() = default;
    virtual void OnAdsReady(const std::string& placementId) = 0;
    virtual void OnAdsError(const std::string& message) = 0;
    virtual void OnAdsStart(const std::string& placementId) = 0;
    // Once per show, with its result.
    virtual void OnAdsFinish(const std::string& placementId, ShowResult result) = 0;
};

// Exactly one of the two callbacks runs.
struct BannerLoadOptions {
    std::function<void()> loadCallback;
    std::function<void(const std::string& message)> errorCallback;
};

struct BannerOptions {
    std::function<void()> showCallback;
    std::function<void()> hideCallback;
};

class Sdk {
public:
    using ListenerToken = int;

    virtual ~Sdk() = default;
    // Starts the SDK; readiness becomes known later, through the listeners.
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual ListenerToken AddListener(Listener& listener) = 0;
    virtual void RemoveListener(ListenerToken token) = 0;
    virtual bool IsInitialized() const = 0;
    // The default placement.
    virtual bool IsReady() const = 0;
    virtual bool IsReady(const std::string& placementId) const = 0;
    // Its end is reported once, through OnAdsFinish.
    virtual void Show(const std::string& placementId) = 0;
    // Where the next banner goes.
    virtual void SetBannerPosition(BannerPosition position) = 0;
    virtual void LoadBanner(const std::string& placementId, BannerLoadOptions options) = 0;
    virtual void ShowBanner(const std::string& placementId, BannerOptions options) = 0;
};

// The SDK in use. Until one is set (and after SetSdk(nullptr)) an offline SDK answers: it never
// completes its initialization, nothing is ever ready, and a banner load reports an error.
void SetSdk(std::shared_ptr<Sdk> sdk);
std::shared_ptr<Sdk> CurrentSdk();

}  // namespace tavir

/*
 * Holds the SDK pointer shared by the whole process behind a mutex, with an offline implementation
 * for when it is null. The offline SDK's banner error travels through its executor, which its
 * frame hook drains, so the callback doesn't run inside LoadBanner.
 */
#include "platform/ads/TavirSdk.h"

#include <mutex>
#include <utility>

#include "platform/ads/FrameExecutor.h"

namespace tavir {

namespace {

class OfflineSdk final : public Sdk {
public:
    OfflineSdk() : m_hook([this] { m_executor.RunPending(); }) {}

    void Initialize(const std::string&, bool) override { Attach(); }
    ListenerToken AddListener(Listener&) override { return m_nextToken++; }
    void RemoveListener(ListenerToken) override {}
    bool IsInitialized() const override { return false; }
    bool IsReady() const override { return false; }
    bool IsReady(const std::string&) const override { return false; }
    void Show(const std::string&) override {}
    void SetBannerPosition(BannerPosition) override {}
    void LoadBanner(const std::string&, BannerLoadOptions options) override {
        // Attaching comes before Post because a fresh attachment clears the queue, which would
        // drop this error too.
        Attach();
        m_executor.Post([callback = std::move(options.errorCallback)] {
            if (callback)
                callback("not initialized");
        });
    }
    void ShowBanner(const std::string&, BannerOptions) override {}

private:
    void Attach() {
        if (m_hook.EnsureAttached())
            m_executor.Clear();
    }

    ads::FrameExecutor m_executor;
    // Declared after the executor, so it is destroyed first and detaches while the queue its
    // function drains still exists.
    ads::FrameHook m_hook;
    ListenerToken m_nextToken = 1;
};

const std::shared_ptr<Sdk> s_offline = std::make_shared<OfflineSdk>();
std::mutex s_mutex;
std::shared_ptr<Sdk> s_sdk;

}  // namespace

void SetSdk(std::shared_ptr<Sdk> sdk) {
    // Outlives the lock, so if this was the last owner, the old SDK's destructor runs with the
    // mutex free and may call CurrentSdk.
    std::shared_ptr<Sdk> previous;
    std::lock_guard lock(s_mutex);
    previous = std::exchange(s_sdk, std::move(sdk));
}

std::shared_ptr<Sdk> CurrentSdk() {
    std::lock_guard lock(s_mutex);
    return s_sdk ? s_sdk : s_offline;
}

}  // namespace tavir

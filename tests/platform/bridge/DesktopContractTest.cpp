#include "BridgeContract.h"

namespace bridgetest {
namespace {

struct DesktopSide {
    // The registry lives on in the handles: calls through them still work.
    static constexpr bool kCallsFailOnceEnded = false;

    void Start() {
        backend = MakeContractBackend();
        bridge::SetBackend(backend);
    }
    void Stop() { bridge::SetBackend(nullptr); }
    // Only the handles keep the backend now; the last release ends it.
    void EndOtherSide() {
        bridge::SetBackend(nullptr);
        ended = backend;
        backend.reset();
    }
    std::size_t LiveReferences() const {
        auto live = backend ? backend : ended.lock();
        return live ? live->LiveReferences() : 0;
    }

    std::shared_ptr<desktop::DesktopBackend> backend;
    std::weak_ptr<desktop::DesktopBackend> ended;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(DesktopBackend, BridgeContract, DesktopSide);

}  // namespace bridgetest

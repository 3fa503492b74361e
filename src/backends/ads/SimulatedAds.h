#pragma once

// Stand-ins for the two ad networks, set from the command line's --ads.
//
// Supported:
// - fill or no fill per network; a load completes (or fails with "No fill") after `latency`
//   seconds of game time;
// - a shown ad stays up `showTime` seconds of game time and then closes by itself, as `viewer`
//   says: watched to the end, skipped, or closed before a rewarded ad's reward;
// - the primary network raises its events on a thread of its own; the secondary delivers its
//   notifications on the main thread through its per-frame executor;
// - the primary's native ads come from a sample document bundled with the app;
// - both log at information level what they are asked: initialize with its id, each load with
//   its ad unit or placement, each show.
// Not supported: clicks on ads, ad expiry, refresh of a banner.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace admob {
class Sdk;
}
namespace tavir {
class Sdk;
}

namespace simads {

enum class Fill { Fill, NoFill };
enum class Viewer { Watch, Skip, Close };

struct SimulatedAdsOptions {
    Fill primary = Fill::Fill;
    Fill secondary = Fill::Fill;
    double latency = 1.0;
    Viewer viewer = Viewer::Watch;
    double showTime = 3.0;
    // The native ad's sample: a JSON document; relative paths are taken from the asset folder.
    std::string nativeSample = "ads/native-sample.json";
};

struct SimulatedAdsParse {
    bool ok = true;
    std::string error;
    SimulatedAdsOptions options;
};

// Reads the KEY=VALUE pairs of --ads: primary and secondary = fill | nofill, latency and
// show-time = seconds (0 or more), viewer = watch | skip | close. Unknown keys and bad values fail
// with a message naming them.
SimulatedAdsParse ParseSimulatedAdsOptions(
    const std::vector<std::pair<std::string, std::string>>& pairs);

// Keeps both simulated networks the SDKs in use for its lifetime; its destructor puts the offline
// SDKs back (unless another SDK was set meanwhile).
class SimulatedAdNetworks {
public:
    explicit SimulatedAdNetworks(const SimulatedAdsOptions& options);
    ~SimulatedAdNetworks();
    SimulatedAdNetworks(const SimulatedAdNetworks&) = delete;
    SimulatedAdNetworks& operator=(const SimulatedAdNetworks&) = delete;

private:
    std::shared_ptr<admob::Sdk> m_primary;
    std::shared_ptr<tavir::Sdk> m_secondary;
};

// For main(): installs both networks until the returned object is destroyed. Call on the main
// thread, before the engine runs.
[[nodiscard]] std::unique_ptr<SimulatedAdNetworks> InstallSimulatedAdNetworks(
    const SimulatedAdsOptions& options);

}  // namespace simads

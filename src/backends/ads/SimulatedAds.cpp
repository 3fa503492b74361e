/*
 * Turns the --ads pairs into options and puts the two simulated networks in place of the SDKs in
 * use. The parser starts from the default options and stops at the first bad pair.
 * SimulatedAdNetworks builds both networks from the same options and makes them current for as
 * long as it lives.
 */
#include "backends/ads/SimulatedAds.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "backends/ads/SimulatedAdmob.h"
#include "backends/ads/SimulatedTavir.h"
#include "platform/ads/AdmobSdk.h"
#include "platform/ads/TavirSdk.h"

namespace simads {

namespace {

// The number must fill the whole text and be finite: "1.5" passes, while "1.5s", "-1", "inf" and
// "1e999" are refused. `out` keeps its value on failure.
bool ParseSeconds(const std::string& text, double& out) {
    if (text.empty())
        return false;
    // strtod sets errno when a value is out of range but doesn't clear it on success, so an older
    // error would look like a failure here.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0)
        return false;
    out = value;
    return true;
}

bool ParseFill(const std::string& text, Fill& out) {
    if (text == "fill") {
        out = Fill::Fill;
    } else if (text == "nofill") {
        out = Fill::NoFill;
    } else {
        return false;
    }
    return true;
}

}  // namespace

SimulatedAdsParse ParseSimulatedAdsOptions(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
    SimulatedAdsParse result;
    // The returned copy still holds the options read before the bad pair, so check ok before using
    // them.
    auto fail = [&result](std::string message) {
        result.ok = false;
        result.error = "--ads: " + std::move(message);
        return result;
    };
    // Pairs apply in order, so the last value of a repeated key wins.
    for (const auto& [key, value] : pairs) {
        if (key == "primary" || key == "secondary") {
            if (!ParseFill(value,
                           key == "primary" ? result.options.primary : result.options.secondary))
                return fail(key + " must be fill or nofill, not '" + value + "'");
        } else if (key == "latency" || key == "show-time") {
            if (!ParseSeconds(value,
                              key == "latency" ? result.options.latency : result.options.showTime))
                return fail(key + " must be a number of seconds, 0 or more, not '" + value + "'");
        } else if (key == "viewer") {
            if (value == "watch") {
                result.options.viewer = Viewer::Watch;
            } else if (value == "skip") {
                result.options.viewer = Viewer::Skip;
            } else if (value == "close") {
                result.options.viewer = Viewer::Close;
            } else {
                return fail("viewer must be watch, skip or close, not '" + value + "'");
            }
        } else {
            return fail("unknown key '" + key +
                        "' (known: primary, secondary, latency, viewer, show-time)");
        }
    }
    return result;
}

SimulatedAdNetworks::SimulatedAdNetworks(const SimulatedAdsOptions& options) {
    m_primary = std::make_shared<SimulatedAdmob>(options);
    m_secondary = std::make_shared<SimulatedTavir>(options);
    admob::SetSdk(m_primary);
    tavir::SetSdk(m_secondary);
}

SimulatedAdNetworks::~SimulatedAdNetworks() {
    // Each network is checked by itself, so replacing one doesn't stop the other from being reset.
    if (admob::CurrentSdk() == m_primary)
        admob::SetSdk(nullptr);
    if (tavir::CurrentSdk() == m_secondary)
        tavir::SetSdk(nullptr);
}

std::unique_ptr<SimulatedAdNetworks> InstallSimulatedAdNetworks(
    const SimulatedAdsOptions& options) {
    return std::make_unique<SimulatedAdNetworks>(options);
}

}  // namespace simads

#pragma once

#include <string_view>

namespace bridge {

// The engine's player class on the Android side and its static field that holds the activity
// the app runs in. Plugins take the activity as their context.
inline constexpr std::string_view kPlayerClassName = "com.addonshowcase.engine.Player";
inline constexpr std::string_view kCurrentActivityField = "currentActivity";

}  // namespace bridge

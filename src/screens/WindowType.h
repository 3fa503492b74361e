/*
 * Numbers the window types from 0 without gaps and lists their names by the same index.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The screens the window manager shows and hides.
enum class WindowType : std::int32_t {
    Policy = 0,
    MainMenu = 1,
    Help = 2,
    Language = 3,
    WatchAd = 4,
    Loading = 5,
    ModDescription = 6,
    ModScreenshots = 7,
    Disclaimer = 8,
    Saving = 9,
    None = 10,
};

// The names must keep the enumerators' order, as Disclaimer, 8, is the ninth. A list shorter than
// the array size still compiles and leaves empty names at its end.
constexpr std::array<std::string_view, 11> EnumNames(WindowType) {
    return {"Policy",         "MainMenu",       "Help",       "Language", "WatchAd", "Loading",
            "ModDescription", "ModScreenshots", "Disclaimer", "Saving",   "None"};
}

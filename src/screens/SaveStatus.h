#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Outcome of a manual install, shown by the save-result popup.
enum class SaveStatus : std::int32_t { Successful = 0, Unsuccessful = 1, None = 2 };

constexpr std::array<std::string_view, 3> EnumNames(SaveStatus) {
    return {"Successful", "Unsuccessful", "None"};
}

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Classifies the device from the screen's size and density.
class Utils {
public:
    enum class DeviceType : std::int32_t { Phone = 0, Tablet = 1, Unknown = 2 };

    // Tablet when the longer side is less than twice the shorter and the diagonal is over 6.5
    // inches; otherwise Phone. Unknown is never returned.
    static DeviceType GetDeviceType();

private:
    static float DeviceDiagonalSizeInInches();
};

constexpr std::array<std::string_view, 3> EnumNames(Utils::DeviceType) {
    return {"Phone", "Tablet", "Unknown"};
}

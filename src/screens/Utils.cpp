/*
 * Tells tablets from phones by the screen's aspect ratio and its physical diagonal.
 */
#include "screens/Utils.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Screen.h"

// Pixels over dots per inch give inches: 1600 by 1200 at 200 dpi is 8 by 6, a diagonal of 10.
float Utils::DeviceDiagonalSizeInInches() {
    float width = static_cast<float>(ui::Screen::Width()) / ui::Screen::Dpi();
    float height = static_cast<float>(ui::Screen::Height()) / ui::Screen::Dpi();
    return std::sqrt(width * width + height * height);
}

Utils::DeviceType Utils::GetDeviceType() {
    int longer = std::max(ui::Screen::Width(), ui::Screen::Height());
    int shorter = std::min(ui::Screen::Width(), ui::Screen::Height());
    float aspect = static_cast<float>(longer) / static_cast<float>(shorter);
    // 2400 by 1080 has an aspect of 2.22 and is a Phone at any diagonal.
    if (aspect < 2.0f && DeviceDiagonalSizeInInches() > 6.5f)
        return DeviceType::Tablet;
    return DeviceType::Phone;
}

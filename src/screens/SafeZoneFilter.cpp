/*
 * Divides the safe area's pixel rectangle by the screen size to get anchor fractions: on a screen
 * 1000 pixels wide, safe x 50 and width 900 give anchors 0.05 and 0.95.
 */
#include "screens/SafeZoneFilter.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Screen.h"

ENGINE_REGISTER_COMPONENT(SafeZoneFilter);

void SafeZoneFilter::OnCreate() {
    engine::RectTransform& rect = GetGameObject().Rect();
    ui::Rect safe = ui::Screen::SafeArea();
    float width = static_cast<float>(ui::Screen::Width());
    float height = static_cast<float>(ui::Screen::Height());
    rect.anchorMin = {safe.x / width, safe.y / height};
    rect.anchorMax = {(safe.x + safe.width) / width, (safe.y + safe.height) / height};
}

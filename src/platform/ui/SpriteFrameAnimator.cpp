/*
 * Steps an image through a list of sprites: Start resets the state and shows the first frame, then
 * OnUpdate compares the clock with the last change and has Show put up the next.
 */
#include "platform/ui/SpriteFrameAnimator.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(SpriteFrameAnimator);

SpriteFrameAnimator& SpriteFrameAnimator::Start(Image& image, std::vector<Sprite> frames,
                                                float frameGap, bool nativeSize) {
    engine::GameObject& object = image.GetGameObject();
    auto* animator = object.GetComponent<SpriteFrameAnimator>();
    if (!animator)
        animator = object.AddComponent<SpriteFrameAnimator>();
    animator->m_image = &image;
    animator->m_frames = std::move(frames);
    animator->m_frameGap = frameGap;
    animator->m_nativeSize = nativeSize;
    animator->m_current = 0;
    // Without a current engine there is no clock to read, so time starts at 0.
    animator->m_shownAt = engine::Engine::HasCurrent() ? engine::Time::Now() : 0;
    if (animator->IsEnabled())
        animator->Show(0);
    return *animator;
}

void SpriteFrameAnimator::OnUpdate() {
    if (m_frames.empty())
        return;
    double now = engine::Time::Now();
    if (now - m_shownAt <= m_frameGap)
        return;
    // Counted from now, not from when the change was due, so a long frame moves on by one sprite.
    m_shownAt = now;
    Show((m_current + 1) % static_cast<int>(m_frames.size()));
}

void SpriteFrameAnimator::Show(int frame) {
    m_current = frame;
    // True for frame 0 of an empty list.
    if (frame >= static_cast<int>(m_frames.size()))
        return;
    Image* image = m_image.Get();
    if (!image)
        return;
    image->SetSprite(m_frames[static_cast<size_t>(frame)]);
    if (m_nativeSize)
        image->SetNativeSize();
}

}  // namespace ui

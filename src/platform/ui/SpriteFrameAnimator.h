#pragma once

#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Sprite.h"

namespace ui {

class Image;

// Shows a loop of sprites on the image of its scene object: the first frame at start, then the
// next one (wrapping to the first) each time more than the frame gap has passed on the engine's
// clock, which is real time in the app. Disabling it stops the changes and the image keeps the
// frame it shows.
class SpriteFrameAnimator : public engine::Component {
    ENGINE_COMPONENT(SpriteFrameAnimator)

public:
    // Attaches an animator to the image's object unless one is there, gives it the frames and
    // restarts it from the first frame. A disabled animator takes the frames but stays disabled
    // and leaves the image alone.
    static SpriteFrameAnimator& Start(Image& image, std::vector<Sprite> frames, float frameGap,
                                      bool nativeSize);

    const std::vector<Sprite>& Frames() const { return m_frames; }
    float FrameGap() const { return m_frameGap; }
    int CurrentFrame() const { return m_current; }

protected:
    void OnUpdate() override;

private:
    void Show(int frame);

    engine::Handle<Image> m_image;
    std::vector<Sprite> m_frames;
    float m_frameGap = 0.25f;
    bool m_nativeSize = false;
    int m_current = 0;
    double m_shownAt = 0;
};

}  // namespace ui

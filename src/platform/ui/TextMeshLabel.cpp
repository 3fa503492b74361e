#include "platform/ui/TextMeshLabel.h"

#include <algorithm>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/ui/Layout.h"

namespace ui {

ENGINE_REGISTER_COMPONENT(TextMeshLabel);

void TextMeshLabel::ForceMeshUpdate() {
    PlacedRect placed = Layout::Place(GetGameObject());
    bool resized =
        placed.valid && (placed.rect.Size() != LocalRect().Size() || placed.scale != BuiltScale());
    if (IsVerticesDirty() || IsMeshStale() || resized)
        Rebuild();
}

const std::vector<LinkInfo>& TextMeshLabel::LinkInfos() {
    ForceMeshUpdate();
    return CachedTextGenerator().Links();
}

std::string TextMeshLabel::GetLinkID(int index) {
    const auto& links = LinkInfos();
    if (index < 0 || index >= static_cast<int>(links.size()))
        return {};
    return links[static_cast<size_t>(index)].id;
}

const std::vector<CharacterInfo>& TextMeshLabel::Characters() {
    ForceMeshUpdate();
    return CachedTextGenerator().Characters();
}

std::string TextMeshLabel::GetParsedText() {
    ForceMeshUpdate();
    return CachedTextGenerator().ParsedText();
}

int TextMeshLabel::FindIntersectingLink(TextMeshLabel& label, Vec2 screenPosition,
                                        const Camera* camera) {
    label.ForceMeshUpdate();
    Vec2 local;
    if (!Layout::ScreenPointToLocalPointInRectangle(label.GetGameObject(), screenPosition, camera,
                                                    local)) {
        return -1;
    }
    // Characters are laid out relative to the pivot as of the last mesh pass; the label may have
    // moved since, which the conversion above already accounts for.
    const auto& links = label.CachedTextGenerator().Links();
    const auto& chars = label.CachedTextGenerator().Characters();
    // Links nest and overlap, so the characters under the point are counted once, and each link
    // asks how many of them fall in its range: linear in characters plus links.
    std::vector<int> hitsBefore(chars.size() + 1, 0);
    for (size_t c = 0; c < chars.size(); ++c)
        hitsBefore[c + 1] = hitsBefore[c] + (chars[c].box.Contains(local) ? 1 : 0);
    if (hitsBefore.back() == 0)
        return -1;
    const int count = static_cast<int>(chars.size());
    for (size_t i = 0; i < links.size(); ++i) {
        const LinkInfo& link = links[i];
        const int first = std::clamp(link.firstCharacterIndex, 0, count);
        const int end = std::clamp(link.firstCharacterIndex + link.characterCount, first, count);
        if (hitsBefore[static_cast<size_t>(end)] > hitsBefore[static_cast<size_t>(first)])
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace ui

#include "platform/ui/TextMeshLabel.h"

#include <algorithm>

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
    for (size_t i = 0; i < links.size(); ++i) {
        const LinkInfo& link = links[i];
        int end = std::min(link.firstCharacterIndex + link.characterCount,
                           static_cast<int>(chars.size()));
        for (int c = link.firstCharacterIndex; c < end; ++c) {
            if (chars[static_cast<size_t>(c)].box.Contains(local))
                return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace ui

#pragma once

#include <string>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/TextBase.h"

namespace ui {

class Camera;

// The text-mesh label: markup is hidden from its mesh, and <link="id">…</link> marks links that a
// tap can find. Its character table holds the characters outside tags; the link table refers to
// them by index.
class TextMeshLabel : public TextBase {
    ENGINE_COMPONENT(TextMeshLabel)

public:
    TextMeshLabel() : TextBase(MarkupMode::Hidden) {}

    // Lays the text out now if anything changed, so the tables below are current.
    void ForceMeshUpdate();

    const std::vector<LinkInfo>& LinkInfos();
    int LinkCount() { return static_cast<int>(LinkInfos().size()); }
    // The id of link `index`; empty when there is no such link.
    std::string GetLinkID(int index);
    const std::vector<CharacterInfo>& Characters();
    // The text without its markup.
    std::string GetParsedText();

    // The index in the label's link table of the link under a screen position, or -1. A
    // character's box runs from its pen position to the next and over its line's height.
    static int FindIntersectingLink(TextMeshLabel& label, Vec2 screenPosition,
                                    const Camera* camera);
};

}  // namespace ui

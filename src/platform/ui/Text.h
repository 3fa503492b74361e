#pragma once

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/TextBase.h"

namespace ui {

// The UI text label. Its mesh has four vertices per code point of the text it lays out, markup
// included: tag characters get zero-size quads at the pen and <quad …/> one placeholder quad on
// its first character, so a derived label can find any character's vertices by its index. A
// derived label extends the mesh pass by overriding SetVerticesDirty and OnPopulateMesh.
class Text : public TextBase {
    ENGINE_COMPONENT(Text)

public:
    Text() : TextBase(MarkupMode::TagQuads) {}
};

}  // namespace ui

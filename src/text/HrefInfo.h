#pragma once

#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

// One link of a rich-text label: the vertex range of its shown characters in the label's mesh
// and the areas a tap finds it in, one per line it covers.
struct HrefInfo {
    int startIndex = 0;  // first vertex of the first shown character
    int endIndex = 0;    // last vertex of the last shown character
    std::string name;
    std::vector<ui::Rect> boxes;  // label-local (x, y, width, height), rebuilt by each mesh pass
};

#pragma once

#include <cstdint>

namespace engine {

// Counts the edits that can change what a frame lays out or draws: objects made, destroyed,
// moved, switched on or off; components added, enabled or disabled; a rectangle taken for
// writing; and the UI's own state (colours, alphas, texts, pictures, meshes, the screen). A frame
// that finds the count where the last layout pass left it has nothing new to lay out or draw.
// Main thread only, like the scene.
class Changes {
public:
    static void Note() { ++s_count; }
    static std::uint64_t Count() { return s_count; }

private:
    static inline std::uint64_t s_count = 0;
};

}  // namespace engine

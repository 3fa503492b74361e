#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace render {

// A picture the renderer can draw. Backends derive their own; tests may use this one as is.
class Texture {
public:
    Texture(int width, int height, std::string name = {})
        : m_width(width), m_height(height), m_name(std::move(name)), m_id(NextId()) {}
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The file's name without folder and extension, or what the creator called it.
    const std::string& Name() const { return m_name; }
    // No two textures of a process share one, even at the same address.
    std::uint64_t Id() const { return m_id; }

private:
    // Atomic: nothing ties textures to the main thread.
    static std::uint64_t NextId() {
        static std::atomic<std::uint64_t> s_last{0};
        return ++s_last;
    }

    int m_width;
    int m_height;
    std::string m_name;
    std::uint64_t m_id;
};

}  // namespace render

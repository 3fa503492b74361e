#pragma once

#include <string>
#include <utility>

namespace render {

// A picture the renderer can draw. Backends derive their own; tests may use this one as is.
class Texture {
public:
    Texture(int width, int height, std::string name = {})
        : m_width(width), m_height(height), m_name(std::move(name)) {}
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The file's name without folder and extension, or what the creator called it.
    const std::string& Name() const { return m_name; }

private:
    int m_width;
    int m_height;
    std::string m_name;
};

}  // namespace render

#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "platform/ui/Geometry.h"

namespace render {

// One corner of a mesh. Positions are in the owning element's local units, relative to its pivot.
struct Vertex {
    ui::Vec3 position;
    ui::Color32 color;
    ui::Vec2 uv;
    friend bool operator==(const Vertex&, const Vertex&) = default;
};

// The mesh a graphic builds in its mesh pass. Without explicit triangles every four vertices form
// a quad, in the order top-left, top-right, bottom-right, bottom-left; text relies on that order.
class Mesh {
public:
    void Clear() {
        m_vertices.clear();
        m_indices.clear();
    }
    int VertexCount() const { return static_cast<int>(m_vertices.size()); }
    const Vertex& GetVertex(int index) const {
        assert(index >= 0 && index < VertexCount() && "Mesh::GetVertex: index out of range");
        return m_vertices[static_cast<size_t>(index)];
    }
    void SetVertex(int index, const Vertex& vertex) {
        assert(index >= 0 && index < VertexCount() && "Mesh::SetVertex: index out of range");
        m_vertices[static_cast<size_t>(index)] = vertex;
    }
    void AddVertex(const Vertex& vertex) { m_vertices.push_back(vertex); }
    void AddQuad(const Vertex& topLeft, const Vertex& topRight, const Vertex& bottomRight,
                 const Vertex& bottomLeft) {
        m_vertices.push_back(topLeft);
        m_vertices.push_back(topRight);
        m_vertices.push_back(bottomRight);
        m_vertices.push_back(bottomLeft);
    }
    // Switches the mesh to explicit triangles; a mesh that adds any must add all of them.
    void AddTriangle(int a, int b, int c) {
        m_indices.push_back(static_cast<std::uint32_t>(a));
        m_indices.push_back(static_cast<std::uint32_t>(b));
        m_indices.push_back(static_cast<std::uint32_t>(c));
    }
    void Reserve(size_t vertices) { m_vertices.reserve(vertices); }

    bool HasTriangles() const { return !m_indices.empty(); }
    const std::vector<Vertex>& Vertices() const { return m_vertices; }
    std::vector<Vertex>& MutableVertices() { return m_vertices; }
    const std::vector<std::uint32_t>& Indices() const { return m_indices; }

private:
    std::vector<Vertex> m_vertices;
    std::vector<std::uint32_t> m_indices;
};

}  // namespace render

#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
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

// std::allocator, except that growing a vector with resize() leaves the new elements unwritten:
// a mesh pass writes every vertex it adds, and zeroing them first would double that work.
template <class T>
struct UnwrittenOnResize : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnwrittenOnResize<U>;
    };
    UnwrittenOnResize() = default;
    template <class U>
    UnwrittenOnResize(const UnwrittenOnResize<U>&) noexcept {}

    template <class U>
    void construct(U*) noexcept {
        static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A mesh's vertices. After resize() the added ones hold garbage until written.
using VertexList = std::vector<Vertex, UnwrittenOnResize<Vertex>>;

// The mesh a graphic builds in its mesh pass. Without explicit triangles every four vertices form
// a quad, in the order top-left, top-right, bottom-right, bottom-left; text relies on that order.
class Mesh {
public:
    Mesh() : m_version(NextVersion()) {}

    // Changes with every edit, and no two meshes of a process share one: a frame whose draws
    // name the same versions as the last one presented looks the same.
    std::uint64_t Version() const { return m_version; }

    void Clear() {
        Touch();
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
        Touch();
        m_vertices[static_cast<size_t>(index)] = vertex;
    }
    void AddVertex(const Vertex& vertex) {
        Touch();
        m_vertices.push_back(vertex);
    }
    void AddQuad(const Vertex& topLeft, const Vertex& topRight, const Vertex& bottomRight,
                 const Vertex& bottomLeft) {
        Touch();
        m_vertices.push_back(topLeft);
        m_vertices.push_back(topRight);
        m_vertices.push_back(bottomRight);
        m_vertices.push_back(bottomLeft);
    }
    // Switches the mesh to explicit triangles; a mesh that adds any must add all of them.
    void AddTriangle(int a, int b, int c) {
        Touch();
        m_indices.push_back(static_cast<std::uint32_t>(a));
        m_indices.push_back(static_cast<std::uint32_t>(b));
        m_indices.push_back(static_cast<std::uint32_t>(c));
    }
    void Reserve(size_t vertices) { m_vertices.reserve(vertices); }

    bool HasTriangles() const { return !m_indices.empty(); }
    const VertexList& Vertices() const { return m_vertices; }
    // Counts as an edit: write through it only until the next frame is drawn.
    VertexList& MutableVertices() {
        Touch();
        return m_vertices;
    }
    const std::vector<std::uint32_t>& Indices() const { return m_indices; }

private:
    // Meshes live on the main thread only.
    static std::uint64_t NextVersion() {
        static std::uint64_t s_last = 0;
        return ++s_last;
    }
    void Touch() { m_version = NextVersion(); }

    VertexList m_vertices;
    std::vector<std::uint32_t> m_indices;
    std::uint64_t m_version;
};

}  // namespace render

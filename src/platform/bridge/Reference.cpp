/*
 * Keeps an id together with the backend that must release it, and moves the two as a pair so that
 * one Reference gives it back. Id 0 means null and holds no backend.
 */
#include "platform/bridge/Reference.h"

#include <utility>

namespace bridge {

Reference::Reference(std::shared_ptr<Backend> backend, RefId ref)
    : m_backend(ref != 0 ? std::move(backend) : nullptr), m_ref(ref) {}

Reference::Reference(Reference&& other) noexcept
    : m_backend(std::move(other.m_backend)), m_ref(std::exchange(other.m_ref, 0)) {}

Reference& Reference::operator=(Reference&& other) noexcept {
    if (this != &other) {
        // Gives back the reference held so far, which would leak if m_ref were just overwritten.
        Reset();
        m_backend = std::move(other.m_backend);
        m_ref = std::exchange(other.m_ref, 0);
    }
    return *this;
}

bool Reference::IsFromCurrentBackend() const {
    return m_backend != nullptr && m_backend == GetBackend();
}

std::string Reference::ToString() const {
    return m_ref != 0 ? m_backend->Describe(m_ref) : "null";
}

void Reference::Reset() {
    // Moving from a Reference or resetting it leaves id 0, so the destructor's later Reset
    // releases nothing twice.
    if (m_ref != 0)
        m_backend->Release(m_ref);
    m_ref = 0;
    m_backend.reset();
}

}  // namespace bridge

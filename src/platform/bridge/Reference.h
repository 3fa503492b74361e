#pragma once

#include <memory>
#include <string>

#include "platform/bridge/Backend.h"

namespace bridge {

// Owns one reference of one backend and hands it back when destroyed, on every path, including
// a failed call. Move-only. May be destroyed on any thread.
class Reference {
public:
    Reference() = default;
    // Adopts `ref`, which `backend` returned to the caller.
    Reference(std::shared_ptr<Backend> backend, RefId ref);
    ~Reference() { Reset(); }
    Reference(Reference&& other) noexcept;
    Reference& operator=(Reference&& other) noexcept;
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    bool IsNull() const { return m_ref == 0; }
    RefId Id() const { return m_ref; }
    Backend* Owner() const { return m_backend.get(); }
    const std::shared_ptr<Backend>& SharedOwner() const { return m_backend; }
    // True when it came from the backend that is installed now.
    bool IsFromCurrentBackend() const;
    // The object's text form; "null" for the null reference.
    std::string ToString() const;
    void Reset();

private:
    std::shared_ptr<Backend> m_backend;
    RefId m_ref = 0;
};

}  // namespace bridge

#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace desktop {

// An instance that lives on the stand-in "other side". Shared between references and whoever
// on that side keeps it (as Java would keep an object it was handed).
class StandInObject {
public:
    StandInObject() : m_serial(NextSerial()) {}
    virtual ~StandInObject() = default;
    StandInObject(const StandInObject&) = delete;
    StandInObject& operator=(const StandInObject&) = delete;

    virtual std::string_view ClassName() const = 0;
    // Like Java's default toString: the class name and a number that tells instances apart.
    virtual std::string Describe() const;

private:
    static std::uint64_t NextSerial() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    const std::uint64_t m_serial;
};

}  // namespace desktop

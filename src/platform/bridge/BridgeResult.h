#pragma once

#include <optional>
#include <string>
#include <utility>

namespace bridge {

// A call across the bridge either gives a value or says why it failed. On the Android side a
// failure is an exception; here it is a value, so nothing is thrown across the boundary.
template <class T>
class [[nodiscard]] Result {
public:
    static Result Ok(T value) {
        Result result;
        result.m_value.emplace(std::move(value));
        return result;
    }
    static Result Fail(std::string error) {
        Result result;
        result.m_error = std::move(error);
        return result;
    }

    bool IsOk() const { return m_value.has_value(); }
    explicit operator bool() const { return IsOk(); }
    // Only on success.
    T& Value() { return *m_value; }
    const T& Value() const { return *m_value; }
    // Empty on success.
    const std::string& Error() const { return m_error; }

private:
    Result() = default;
    std::optional<T> m_value;
    std::string m_error;
};

template <>
class [[nodiscard]] Result<void> {
public:
    static Result Ok() { return Result(true, {}); }
    static Result Fail(std::string error) { return Result(false, std::move(error)); }

    bool IsOk() const { return m_ok; }
    explicit operator bool() const { return IsOk(); }
    const std::string& Error() const { return m_error; }

private:
    Result(bool ok, std::string error) : m_ok(ok), m_error(std::move(error)) {}
    bool m_ok;
    std::string m_error;
};

}  // namespace bridge

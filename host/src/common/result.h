#pragma once

// Result<T>: a value or one error text. Host commands hand failures to the page as a
// single plain string, so the error side is just that text.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zelvo {

struct Error {
    std::string message;
};

inline Error make_error(std::string message) { return Error { std::move(message) }; }

template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) { }
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) { }

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(m_state); }
    T const& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T& operator*() & { return value(); }
    T const& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }

    Error const& error() const { return std::get<1>(m_state); }
    std::string const& message() const { return error().message; }

private:
    std::variant<T, Error> m_state;
};

template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) { }

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    Error const& error() const { return m_error; }
    std::string const& message() const { return m_error.message; }

private:
    Error m_error;
    bool m_failed { false };
};

} // namespace zelvo

// TRY(expr): evaluates a Result; on failure returns its error from the enclosing function,
// otherwise yields the value (GCC/Clang statement expression).
#define TRY(expr)                                            \
    ({                                                       \
        auto _zelvo_try_result = (expr);                     \
        if (!_zelvo_try_result)                              \
            return ::zelvo::Error { _zelvo_try_result.error() }; \
        std::move(_zelvo_try_result).value();                \
    })

#define TRY_VOID(expr)                                       \
    do {                                                     \
        auto _zelvo_try_result = (expr);                     \
        if (!_zelvo_try_result)                              \
            return ::zelvo::Error { _zelvo_try_result.error() }; \
    } while (0)

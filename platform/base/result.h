#pragma once

// A value or an error, for fallible operations across module boundaries.
// Errors are values here, never exceptions: callers test, then take.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace horavanta {

// Wraps an error so that Result<T, E> can be built from it even when T and E
// are the same type: `return Error(std::string("broken"));`.
template<typename E>
struct Error {
    E value;
};
template<typename E>
Error(E) -> Error<E>;

// Builds the error of a Result<T, std::string> from anything a string takes.
inline Error<std::string> error(std::string message) { return Error<std::string> { std::move(message) }; }

template<typename T, typename E = std::string>
class [[nodiscard]] Result {
public:
    using ValueType = T;
    using ErrorType = E;

    template<typename U = T>
        requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, Result>)
    Result(U&& value)
        : m_storage(std::in_place_index<0>, std::forward<U>(value))
    {
    }

    template<typename F>
        requires std::is_constructible_v<E, F&&>
    Result(Error<F> error)
        : m_storage(std::in_place_index<1>, std::move(error.value))
    {
    }

    [[nodiscard]] bool has_value() const { return m_storage.index() == 0; }
    [[nodiscard]] bool is_error() const { return m_storage.index() == 1; }
    explicit operator bool() const { return has_value(); }

    [[nodiscard]] T& value() &
    {
        assert(has_value());
        return std::get<0>(m_storage);
    }
    [[nodiscard]] const T& value() const&
    {
        assert(has_value());
        return std::get<0>(m_storage);
    }
    [[nodiscard]] T&& value() &&
    {
        assert(has_value());
        return std::get<0>(std::move(m_storage));
    }

    [[nodiscard]] E& error() &
    {
        assert(is_error());
        return std::get<1>(m_storage);
    }
    [[nodiscard]] const E& error() const&
    {
        assert(is_error());
        return std::get<1>(m_storage);
    }
    [[nodiscard]] E&& error() &&
    {
        assert(is_error());
        return std::get<1>(std::move(m_storage));
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, E> m_storage;
};

// Result of an operation that gives nothing back on success.
struct Ok {
    bool operator==(const Ok&) const = default;
};

template<typename E = std::string>
using Status = Result<Ok, E>;

}

// Returns the error of `expression` from the enclosing function, or yields its
// value. Uses a GNU statement expression (g++ and clang).
#define HV_TRY(expression)                                                     \
    ({                                                                         \
        auto _hv_result = (expression);                                        \
        if (_hv_result.is_error())                                             \
            return ::horavanta::Error { std::move(_hv_result).error() };       \
        std::move(_hv_result).value();                                         \
    })

#pragma once

// A value or an error, for fallible operations across module boundaries.
// Errors are values here, never exceptions: callers test, then take.

#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/base/verify.h"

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

    // Taking the value of an error, or the error of a value, is a fault of
    // the caller: it aborts in every build type, saying where, with the
    // error's text when it is one.
    [[nodiscard]] T& value(std::source_location where = std::source_location::current()) &
    {
        check_value(where);
        return *std::get_if<0>(&m_storage);
    }
    [[nodiscard]] const T& value(std::source_location where = std::source_location::current()) const&
    {
        check_value(where);
        return *std::get_if<0>(&m_storage);
    }
    [[nodiscard]] T&& value(std::source_location where = std::source_location::current()) &&
    {
        check_value(where);
        return std::move(*std::get_if<0>(&m_storage));
    }

    [[nodiscard]] E& error(std::source_location where = std::source_location::current()) &
    {
        verify(is_error(), "Result::error() on a value", where);
        return *std::get_if<1>(&m_storage);
    }
    [[nodiscard]] const E& error(std::source_location where = std::source_location::current()) const&
    {
        verify(is_error(), "Result::error() on a value", where);
        return *std::get_if<1>(&m_storage);
    }
    [[nodiscard]] E&& error(std::source_location where = std::source_location::current()) &&
    {
        verify(is_error(), "Result::error() on a value", where);
        return std::move(*std::get_if<1>(&m_storage));
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    void check_value(std::source_location where) const
    {
        if (has_value()) [[likely]]
            return;
        if constexpr (std::is_convertible_v<const E&, std::string_view>) {
            verify_failed(std::string("Result::value() on an error: ")
                    .append(static_cast<std::string_view>(*std::get_if<1>(&m_storage))),
                where);
        } else {
            verify_failed("Result::value() on an error", where);
        }
    }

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

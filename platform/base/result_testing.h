#pragma once

// For tests that compare one side of a Result. Taking the side a Result
// does not hold aborts the process, and with it every other test of the
// binary: a test reads a side only after a fatal assertion on it, or
// compares through these, which hold either outcome.

#include <optional>
#include <string>

#include "platform/base/result.h"

namespace horavanta {

// The error of `result`, or "no error" when it holds a value.
template<typename T>
[[nodiscard]] std::string error_of(const Result<T, std::string>& result)
{
    return result.is_error() ? result.error() : std::string("no error");
}

// The value of `result`, or nullopt when it holds an error.
template<typename T, typename E>
[[nodiscard]] std::optional<T> value_of(Result<T, E> result)
{
    if (result.is_error())
        return std::nullopt;
    return std::move(result).value();
}

}

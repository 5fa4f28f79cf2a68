#pragma once

// Checks of invariants that stay on in every build type. A broken invariant
// is a fault of the program, not of its input: going on would read garbage
// or wrong memory, so the process says what broke, where, and aborts.

#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string_view>

namespace horavanta {

// Prints "<file>:<line>: <function>: <what>" to stderr and aborts.
[[noreturn]] inline void verify_failed(std::string_view what,
    std::source_location where = std::source_location::current())
{
    std::fprintf(stderr, "%s:%u: %s: %.*s\n", where.file_name(), static_cast<unsigned>(where.line()),
        where.function_name(), static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

// Aborts through verify_failed when `condition` is false.
inline void verify(bool condition, std::string_view what,
    std::source_location where = std::source_location::current())
{
    if (!condition) [[unlikely]]
        verify_failed(what, where);
}

}

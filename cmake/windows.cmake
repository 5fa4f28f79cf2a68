# Set-up of the Windows cross build (see cmake/mingw-w64.cmake). Debian ships
# no mingw builds of GoogleTest or fmt, so both come from the packaged
# sources and headers of the host: GoogleTest from /usr/src/googletest,
# fmt header-only.

set(HORAVANTA_BENCHMARKS OFF CACHE BOOL "" FORCE)
# Debug information makes mingw's objects and links several times slower,
# and the tests run without a debugger.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")

# The modules that build for Windows: every one that needs no library beyond
# the C++ runtime and the Win32 API. A folder here must hold a module.
set(HV_WINDOWS_MODULES
  platform/base
  platform/console
  platform/file
  platform/log
  platform/unicode
  platform/win32
  platform/registry
  platform/registry/testing
  platform/testing
  platform/window
  platform/dialog
  formula
  core/src/color
  core/src/settings
  core/src/settings/system
  windows/src/settings_store
  windows/src/config_dialog
  windows/src/resources
)

# mingw's <time.h> declares the POSIX gmtime_r and localtime_r only on request.
# The Win32 layers call the W functions and keep min and max for <algorithm>.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# It names its targets GTest::gtest and so on itself.
foreach(library gtest gtest_main gmock gmock_main)
  target_compile_options(${library} PRIVATE -w)
endforeach()

# The host's fmt headers through a folder of their own, so that no other
# host header is on the include path of the cross compiler.
set(hv_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${hv_host_headers})
file(CREATE_LINK /usr/include/fmt ${hv_host_headers}/fmt SYMBOLIC)
add_library(hv_fmt_header_only INTERFACE)
target_include_directories(hv_fmt_header_only SYSTEM INTERFACE ${hv_host_headers})
target_compile_definitions(hv_fmt_header_only INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS hv_fmt_header_only)

# Tests run under wine64 in a prefix of this build folder (scripts/wine-run).
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${PROJECT_SOURCE_DIR}/scripts/wine-run;--default-prefix;${CMAKE_BINARY_DIR}/wineprefix)

# Writes a C++ source that holds the bytes of one file as a constant array.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DSYMBOL=<name> -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
# Lines of 16 bytes keep the generated file readable (CMake's regular
# expressions have no counted repetition, so the pattern is spelt out).
string(REPEAT "[0-9a-f][0-9a-f]" 16 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPLACE "\n" "\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} at build time; edit that file instead.
#include <cstddef>

namespace ${NAMESPACE} {

extern const unsigned char ${SYMBOL}_bytes[];
extern const std::size_t ${SYMBOL}_size;

const unsigned char ${SYMBOL}_bytes[] = {
    ${bytes}
};
const std::size_t ${SYMBOL}_size = ${byte_count};

}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

/*
 * Reads a face file through the platform's size-limited regular-file reader and keeps only the
 * failure's reason text.
 */
#include "core/src/view/face_file/face_file.h"

#include "platform/file/file.h"

namespace horavanta::core {

Result<std::string> read_face_file(const std::string& path)
{
    auto text = platform::file::read_regular_file(path, max_face_file_bytes);
    if (text.is_error())
        return error(std::move(text).error().reason);
    return std::move(text).value();
}

}

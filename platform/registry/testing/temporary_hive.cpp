/*
 * On systems where the registry is a file, it points XDG_CONFIG_HOME at a fresh temporary folder,
 * so the hive path is worked out inside it. On destruction, it restores or unsets the variable and
 * removes the folder.
 */
#include "platform/registry/testing/temporary_hive.h"

#ifndef _WIN32

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry/hive_file.h"

namespace horavanta::platform::registry::testing {

TemporaryHive::TemporaryHive()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "horavanta-hive-XXXXXX").string();
    // If mkdtemp fails, m_folder stays empty. The variable is then set to an empty string, and the
    // destructor skips removal.
    if (char* made = ::mkdtemp(pattern.data()))
        m_folder = made;
    // The old value is copied before setenv replaces it, so the destructor can put it back.
    if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
        m_had_config = true;
        m_previous_config = previous;
    }
    ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    // Read only after setenv, so the path lies inside the new folder.
    m_file = hive::hive_path();
}

std::string TemporaryHive::read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void TemporaryHive::write_file(const std::string& path, std::string_view text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // A failed open or write is not reported; read_file then gives what is there, or "".
    std::ofstream(path, std::ios::binary) << text;
}

TemporaryHive::~TemporaryHive()
{
    if (m_had_config)
        ::setenv("XDG_CONFIG_HOME", m_previous_config.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ignored);
}

}

#endif

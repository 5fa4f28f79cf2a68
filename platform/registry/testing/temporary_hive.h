#pragma once

// For tests: a hive of their own. Where the registry is a file, the user's
// configuration folder is pointed at a fresh temporary folder for the
// lifetime of the object; on Windows tests use a key of their own instead.

#include <string>
#include <string_view>

namespace horavanta::platform::registry::testing {

class TemporaryHive {
public:
    TemporaryHive();
    ~TemporaryHive();
    TemporaryHive(const TemporaryHive&) = delete;
    TemporaryHive& operator=(const TemporaryHive&) = delete;

    // The hive file (empty where the registry is the system's).
    [[nodiscard]] const std::string& file() const { return m_file; }

    // A file's bytes ("" when it cannot be read), and writing one with its
    // folders.
    [[nodiscard]] static std::string read_file(const std::string& path);
    static void write_file(const std::string& path, std::string_view text);

private:
    std::string m_folder;
    std::string m_file;
    std::string m_previous_config;
    bool m_had_config { false };
};

}

/*
 * Compares key and value names without regard to ASCII case, looks keys and values up by such
 * names, and counts the names in a key path.
 */
#include "platform/registry/hive_format.h"

#include "platform/registry/hive_text_internal.h"

namespace horavanta::platform::registry::hive {

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

// Counts each run of characters other than backslashes. For example, "A\\\\B\\" counts A and B and
// gives 2.
std::size_t key_levels(std::string_view path)
{
    std::size_t levels = 0;
    bool in_name = false;
    for (char c : path) {
        if (c == '\\') {
            in_name = false;
        } else if (!in_name) {
            in_name = true;
            ++levels;
        }
    }
    return levels;
}

KeySection* find_key(Hive& hive, std::string_view path)
{
    for (KeySection& key : hive.keys) {
        if (same_name(key.path, path))
            return &key;
    }
    return nullptr;
}

Value* find_value(KeySection& key, std::string_view name)
{
    for (Value& value : key.values) {
        if (same_name(value.name, name))
            return &value;
    }
    return nullptr;
}

}

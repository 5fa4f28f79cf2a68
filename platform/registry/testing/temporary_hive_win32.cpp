#include "platform/registry/testing/temporary_hive.h"

#include <string>
#include <vector>

#include <windows.h>

namespace horavanta::platform::registry::testing {

namespace {

// One per process: test binaries run side by side in one wine prefix.
const std::wstring& stand_in_path()
{
    static const std::wstring path = L"Software\\HoravantaTest\\CurrentUser-" + std::to_wstring(GetCurrentProcessId());
    return path;
}

// The stand-ins of the live objects, innermost last, so that nested ones
// give their parent's back. Tests run on one thread.
std::vector<HKEY>& stand_ins()
{
    static std::vector<HKEY> keys;
    return keys;
}

void point_current_user_at_innermost()
{
    RegOverridePredefKey(HKEY_CURRENT_USER, stand_ins().empty() ? nullptr : stand_ins().back());
}

}

// HKEY_CURRENT_USER is pointed at an empty key of its own for this process,
// so each test starts from nothing and leaves the real one alone.
TemporaryHive::TemporaryHive()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, stand_in_path().c_str());
    HKEY stand_in = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, stand_in_path().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
            nullptr, &stand_in, nullptr)
        != ERROR_SUCCESS)
        return;
    stand_ins().push_back(stand_in);
    point_current_user_at_innermost();
}

TemporaryHive::~TemporaryHive()
{
    if (stand_ins().empty())
        return;
    RegCloseKey(stand_ins().back());
    stand_ins().pop_back();
    point_current_user_at_innermost();
    RegDeleteTreeW(HKEY_CURRENT_USER, stand_in_path().c_str());
}

}

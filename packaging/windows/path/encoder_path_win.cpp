// encoder-path: puts a folder on the system's or the user's PATH once, or
// takes exactly that entry off again, for the installer and the
// uninstaller. The value is read and written whole through the registry
// API, so it is never cut, its type (REG_EXPAND_SZ) is kept and %VARIABLES%
// stay unexpanded. Where the change cannot be made safely, nothing changes.
//   encoder-path add|remove system|user FOLDER
// Exit status: 0 changed, 3 nothing to change (already there, or not
// there), 2 not changed because that would not be safe (why on standard
// error), 1 wrong arguments.
#include "path_list.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kChanged = 0;
constexpr int kUsage = 1;
constexpr int kUnsafe = 2;
constexpr int kNothingToDo = 3;
constexpr const wchar_t *kValue = L"Path";

void say(const std::wstring &text)
{
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE)
        return;
    const std::wstring line = L"encoder-path: " + text + L"\n";
    const int n = WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string bytes(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), bytes.data(), n, nullptr,
                        nullptr);
    DWORD written = 0;
    WriteFile(err, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

std::wstring systemText(LONG code)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&text),
                                   0, nullptr);
    std::wstring s = n ? std::wstring(text, n) : L"error " + std::to_wstring(code);
    LocalFree(text);
    while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r' || s.back() == L' '))
        s.pop_back();
    return s;
}

struct Value {
    bool exists = false;
    DWORD type = REG_EXPAND_SZ;
    std::wstring text;
};

// The PATH value as stored; false (with why in *why) when it cannot be read
// whole as text.
bool readValue(HKEY key, Value *value, std::wstring *why)
{
    DWORD type = 0;
    DWORD size = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    LONG rc = RegGetValueW(key, nullptr, kValue, flags, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) {
        *value = Value{};
        return true;
    }
    std::vector<wchar_t> data;
    for (int tries = 0; rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA; ++tries) {
        if (tries == 5)
            break;
        data.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = DWORD(data.size() * sizeof(wchar_t));
        rc = RegGetValueW(key, nullptr, kValue, flags, &type, data.data(), &size);
        if (rc == ERROR_SUCCESS)
            break;
    }
    if (rc != ERROR_SUCCESS) {
        *why = rc == ERROR_UNSUPPORTED_TYPE ? std::wstring(L"PATH is not text")
                                            : L"PATH cannot be read: " + systemText(rc);
        return false;
    }
    std::size_t chars = size / sizeof(wchar_t);
    if (chars > 0 && data[chars - 1] == L'\0')
        --chars;
    if (std::wcslen(data.data()) != chars) {
        *why = L"PATH holds a NUL character inside it";
        return false;
    }
    value->exists = true;
    value->type = type;
    value->text.assign(data.data(), chars);
    return true;
}

LONG writeValue(HKEY key, const Value &value)
{
    return RegSetValueExW(key, kValue, 0, value.type,
                          reinterpret_cast<const BYTE *>(value.text.c_str()),
                          DWORD((value.text.size() + 1) * sizeof(wchar_t)));
}

// Why a value cannot be PATH; empty when it can.
std::wstring tooLong(const Value &value)
{
    if (value.text.size() > path_list::kMaxLength)
        return L"PATH would be " + std::to_wstring(value.text.size()) +
               L" characters long, more than Windows keeps of it";
    if (value.type == REG_EXPAND_SZ) {
        const DWORD n = ExpandEnvironmentStringsW(value.text.c_str(), nullptr, 0);
        if (n == 0 || n - 1 > path_list::kMaxLength)
            return L"PATH would be more than Windows keeps of it once its variables are expanded";
    }
    return {};
}

void tellRunningPrograms()
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000,
                        &result);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 4 || (std::wcscmp(argv[1], L"add") != 0 && std::wcscmp(argv[1], L"remove") != 0) ||
        (std::wcscmp(argv[2], L"system") != 0 && std::wcscmp(argv[2], L"user") != 0) ||
        argv[3][0] == L'\0') {
        say(L"usage: encoder-path add|remove system|user FOLDER");
        return kUsage;
    }
    const bool add = std::wcscmp(argv[1], L"add") == 0;
    const bool system = std::wcscmp(argv[2], L"system") == 0;
    const std::wstring folder = argv[3];

    HKEY key = nullptr;
    const LONG opened =
        system ? RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                               L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                               0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key)
               : RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0,
                                 KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
    if (opened != ERROR_SUCCESS) {
        say(L"PATH left as it is: " + systemText(opened));
        return kUnsafe;
    }
    Value before;
    std::wstring why;
    if (!readValue(key, &before, &why)) {
        RegCloseKey(key);
        say(L"PATH left as it is: " + why);
        return kUnsafe;
    }

    Value after = before;
    if (add) {
        if (path_list::contains(before.text, folder)) {
            RegCloseKey(key);
            return kNothingToDo;
        }
        after.text = path_list::appended(before.text, folder);
    } else {
        const std::optional<std::wstring> rest = path_list::removed(before.text, folder);
        if (!rest) {
            RegCloseKey(key);
            return kNothingToDo;
        }
        after.text = *rest;
    }
    why = tooLong(after);
    if (!why.empty()) {
        RegCloseKey(key);
        say(L"PATH left as it is: " + why);
        return kUnsafe;
    }

    // A user PATH that held only this folder goes, as the install found it.
    LONG rc = !add && !system && after.text.empty() ? RegDeleteValueW(key, kValue)
                                                    : writeValue(key, after);
    Value check;
    const bool read = readValue(key, &check, &why);
    const bool landed = rc == ERROR_SUCCESS && read &&
                        (after.text.empty() && !system && !add
                             ? !check.exists
                             : check.exists && check.text == after.text && check.type == after.type);
    if (!landed) {
        // Put back what was there before saying so.
        if (before.exists)
            writeValue(key, before);
        RegCloseKey(key);
        say(L"PATH left as it is: it did not read back as written" +
            (rc == ERROR_SUCCESS ? std::wstring() : L" (" + systemText(rc) + L")"));
        return kUnsafe;
    }
    RegCloseKey(key);
    tellRunningPrograms();
    return kChanged;
}

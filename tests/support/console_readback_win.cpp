// console_readback OUT.txt PROGRAM [ARG...]: runs PROGRAM in a console of
// its own, as a person would in cmd, and writes what the console then shows
// to OUT.txt as UTF-8: the characters themselves, read back through the
// console API, one line per row without the row's trailing blanks. A first
// line says the console's output code page before and after the run. Exits
// with PROGRAM's exit status, or 100 when it could not run it.
#include <windows.h>

#include <string>

namespace {
std::wstring quoted(const wchar_t *arg)
{
    std::wstring out = L"\"";
    for (const wchar_t *p = arg; *p; ++p) {
        if (*p == L'"')
            out += L'\\';
        out += *p;
    }
    return out + L"\"";
}

std::string utf8(const std::wstring &text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}
} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 3)
        return 100;
    // A console of our own, wide enough that no line wraps.
    FreeConsole();
    if (!AllocConsole())
        return 100;
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE)
        return 100;
    const COORD size = {200, 200};
    SetConsoleScreenBufferSize(screen, size);
    const UINT before = GetConsoleOutputCP();

    std::wstring command = quoted(argv[2]);
    for (int i = 3; i < argc; ++i)
        command += L" " + quoted(argv[i]);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION child = {};
    // Neither handles nor flags: the program writes to the console it inherits.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &start, &child))
        return 100;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 100;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);

    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen, &info))
        return 100;
    std::wstring shown = L"code page " + std::to_wstring(before) + L" before, " +
                         std::to_wstring(GetConsoleOutputCP()) + L" after\n";
    std::wstring row(size_t(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y && y < info.dwSize.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), DWORD(row.size()), COORD{0, y}, &read);
        std::wstring line = row.substr(0, read);
        line.erase(line.find_last_not_of(L' ') + 1);
        shown += line + L"\n";
    }
    HANDLE out = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return 100;
    const std::string bytes = utf8(shown);
    DWORD written = 0;
    WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(out);
    return int(status);
}

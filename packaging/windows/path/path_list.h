#pragma once

// A PATH value as text: its entries, and the one change an installer makes
// to it. Entries are kept exactly as written (%VARIABLES% unexpanded,
// quotes, empty entries); only the entry added or removed changes.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace path_list {

// Longer than this, Windows cuts an environment variable (32767 with its NUL).
constexpr std::size_t kMaxLength = 32766;

// Where one entry sits in the text: [begin, end), separators outside.
struct Entry {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The entries, split at every ';' outside double quotes.
std::vector<Entry> entries(const std::wstring &path);

// One folder named two ways: without surrounding quotes and a trailing
// backslash, and with ASCII letters of either case.
bool sameFolder(const std::wstring &a, const std::wstring &b);

bool contains(const std::wstring &path, const std::wstring &folder);

// The text with the folder appended as one more entry (quoted if it holds a
// ';'), with a single separator; removed() gives the text back.
std::wstring appended(const std::wstring &path, const std::wstring &folder);

// The text without the last entry naming the folder and one separator
// beside it; nothing when no entry names it.
std::optional<std::wstring> removed(const std::wstring &path, const std::wstring &folder);

} // namespace path_list

/*
 * Splits a PATH string at its semicolons and edits it by whole entries, keeping the text of the
 * other entries as it was. Lookup and removal share the same splitting and comparison, so what one
 * finds the other can take out.
 */
#include "path_list.h"

namespace path_list {

// Offsets exclude the separators, and a semicolon inside quotes does not split: "A;;B" gives
// {0,1}, {2,2} and {3,4}.
std::vector<Entry> entries(const std::wstring &path)
{
    std::vector<Entry> list;
    std::size_t begin = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == L'"') {
            quoted = !quoted;
        } else if (path[i] == L';' && !quoted) {
            list.push_back({begin, i});
            begin = i + 1;
        }
    }
    // No separator follows the last entry, so an empty path still yields one empty entry.
    list.push_back({begin, path.size()});
    return list;
}

namespace {

std::wstring bare(std::wstring s)
{
    if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"')
        s = s.substr(1, s.size() - 2);
    // C:\ keeps its backslash: without it, it names another folder.
    if (s.size() > 3 && (s.back() == L'\\' || s.back() == L'/'))
        s.pop_back();
    return s;
}

// Folds ASCII letters only; other characters must match exactly.
wchar_t folded(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c;
}

} // namespace

bool sameFolder(const std::wstring &a, const std::wstring &b)
{
    const std::wstring x = bare(a);
    const std::wstring y = bare(b);
    // An empty entry, as between two semicolons, matches no folder.
    if (x.empty() || x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (folded(x[i]) != folded(y[i]))
            return false;
    }
    return true;
}

bool contains(const std::wstring &path, const std::wstring &folder)
{
    for (const Entry &e : entries(path)) {
        if (sameFolder(path.substr(e.begin, e.end - e.begin), folder))
            return true;
    }
    return false;
}

std::wstring appended(const std::wstring &path, const std::wstring &folder)
{
    // Unquoted, a semicolon in the folder name would split it into two entries.
    const std::wstring entry =
        folder.find(L';') == std::wstring::npos ? folder : L"\"" + folder + L"\"";
    if (path.empty())
        return entry;
    // A PATH that ends in ';' keeps ending so: removed() then gives it back.
    if (path.back() == L';')
        return path + entry + L";";
    return path + L";" + entry;
}

std::optional<std::wstring> removed(const std::wstring &path, const std::wstring &folder)
{
    // Searches from the end, where appended() puts its entry: "A;B;C;" without C becomes "A;B" +
    // ";".
    const std::vector<Entry> list = entries(path);
    for (std::size_t i = list.size(); i-- > 0;) {
        const Entry &e = list[i];
        if (!sameFolder(path.substr(e.begin, e.end - e.begin), folder))
            continue;
        // The separator before it goes with it; the first entry takes the
        // one after it.
        if (i > 0)
            return path.substr(0, list[i - 1].end) + path.substr(e.end);
        if (list.size() > 1)
            return path.substr(list[1].begin);
        // An empty result means the sole entry went; nullopt means no match.
        return std::wstring();
    }
    return std::nullopt;
}

} // namespace path_list

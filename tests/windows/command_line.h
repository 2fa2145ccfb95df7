// What the Windows test helpers share: one argument of a command line, quoted so that the C
// runtime's parser reads it back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace windows_test {

// One argument as the C runtime's parser reads it back.
inline std::wstring quoted(std::wstring_view arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring_view::npos) {
        return std::wstring(arg);
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace windows_test

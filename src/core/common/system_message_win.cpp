/*
 * Turns a Windows error code into the system's message. The wide buffer FormatMessageW allocates
 * is converted to UTF-8 and freed, and then trailing line ends, blanks and full stops are cut.
 */
#include "core/common/system_message_win.h"

#include <windows.h>

namespace qx {

std::string system_message(unsigned long code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (text) {
        // The first call only measures. Its size counts the terminating zero, hence size - 1 for
        // the string, and nothing is kept unless size > 1.
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            result.resize(static_cast<std::size_t>(size - 1));
            WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
        }
        LocalFree(text);
    }
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    return result.empty() ? "error " + std::to_string(code) : result;
}

} // namespace qx

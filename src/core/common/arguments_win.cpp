/*
 * Windows arguments taken from the wide command line, whatever the caller's argc and argv hold,
 * each after the program name converted to UTF-8.
 */
#include <windows.h>

#include <shellapi.h>

#include "core/common/arguments.h"

namespace qx {

std::vector<std::string> utf8_arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide && i < count; ++i) {
        // The first call measures the UTF-8 size including the terminator. The string gets size -
        // 1 bytes, and a failed measure (0) gives an empty argument.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    // Frees the array CommandLineToArgvW allocated, after every argument has been copied out.
    LocalFree(wide);
    return args;
}

} // namespace qx

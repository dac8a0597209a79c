#pragma once
// Windows only: the system's own text for an error code (GetLastError, WSAGetLastError), in UTF-8,
// without its line end and final full stop, so that callers can place it in a sentence.
#include <string>

namespace qx {

// "error N" when the system has no text for the code.
std::string system_message(unsigned long code);

} // namespace qx

/*
 * Arguments after the program name, taken as given.
 */
#include "core/common/arguments.h"

namespace qx {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace qx

#pragma once
// The byte map of a configuration as an SVG picture, for people outside the program (qxcfg map).
#include <string>

#include "core/tables/byte_map.h"

namespace qx {

// Both areas as rows of 16 bytes, each byte 8 bit cells (bit 0 at the left), each request's bits in
// its row's colour, conflicts in red, bytes past the area's limit greyed, the error report hatched,
// a legend below.
std::string byte_map_svg(const ConfigurationLayout& layout);

} // namespace qx

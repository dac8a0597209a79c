#pragma once
// Reports of a configuration or settings file that cannot be used as it stands. Every one opens with
// the same sentence, so the user learns first which file it is and that it was not touched.
#include <filesystem>
#include <string>

#include <pugixml.hpp>

namespace qx {

// The file "PATH" is damaged and was left as it is.
std::string damaged_file_sentence(const std::filesystem::path& path);

// What kind of node `node` is, in words ("an XML declaration", "a comment", ...), for messages.
const char* xml_node_kind(const pugi::xml_node& node);

} // namespace qx

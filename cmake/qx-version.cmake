# The program's version, read from its one source (kRunningVersion in src/core/shell/version.h):
#   QX_RUNNING_VERSION      "2.001"
#   QX_VERSION_QUAD         "2.1.0.0" (Windows version resources and the installer's file version)
#   QX_VERSION_COMMAS       "2,1,0,0"
set(qx_version_header "${CMAKE_CURRENT_LIST_DIR}/../src/core/shell/version.h")
file(STRINGS "${qx_version_header}" qx_version_line REGEX "kRunningVersion = \"")
if(NOT qx_version_line MATCHES "kRunningVersion = \"([0-9]+(\\.[0-9]+)*)\"")
  message(FATAL_ERROR "No kRunningVersion of digits and dots in ${qx_version_header}")
endif()
set(QX_RUNNING_VERSION "${CMAKE_MATCH_1}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${qx_version_header}")

string(REPLACE "." ";" qx_version_parts "${QX_RUNNING_VERSION}")
set(qx_version_numbers "")
foreach(part IN LISTS qx_version_parts)
  math(EXPR part "${part}") # "001" is 1
  list(APPEND qx_version_numbers "${part}")
endforeach()
list(LENGTH qx_version_numbers qx_version_count)
while(qx_version_count LESS 4)
  list(APPEND qx_version_numbers 0)
  math(EXPR qx_version_count "${qx_version_count} + 1")
endwhile()
list(SUBLIST qx_version_numbers 0 4 qx_version_numbers)
list(JOIN qx_version_numbers "." QX_VERSION_QUAD)
list(JOIN qx_version_numbers "," QX_VERSION_COMMAS)

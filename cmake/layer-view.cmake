# What a library of a lower layer sees of src/: only its own folders and those of the layers below
# it, each a link in a folder of the build tree. Includes keep their paths from src/
# ("core/common/text.h"), and a file of the layer that includes a higher one fails to compile.
# scripts/check-layers says the same by reading the includes; this makes the compiler hold it too.
function(qx_layer_view target)
  set(view "${PROJECT_BINARY_DIR}/layer-view/${target}")
  foreach(folder IN LISTS ARGN)
    set(link "${view}/${folder}")
    get_filename_component(parent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT IS_SYMLINK "${link}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${link}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${view}>")
endfunction()

# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model, for std::thread and
# std::mutex). Programs are linked statically so that Wine or a bare Windows runs them without the
# compiler's DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QX_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QX_MINGW_TRIPLE}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# pugixml and GoogleTest built for Windows by scripts/build-windows-deps.
set(QX_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps/prefix" CACHE PATH
    "Prefix of the libraries built for Windows")
# Qt for Windows from scripts/build-windows-qt, when its cache holds it: the programs and their
# window tests are built then, otherwise the core and qxcfg only. Qt's host tools (moc, rcc, uic)
# are those of the installed Debian Qt of the same version.
if(NOT QX_WINDOWS_QT OR NOT EXISTS "${QX_WINDOWS_QT}/.complete")
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-qt" --prefix
                  OUTPUT_VARIABLE qx_qt_prefix OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(qx_qt_prefix AND EXISTS "${qx_qt_prefix}/.complete")
    set(QX_WINDOWS_QT "${qx_qt_prefix}")
  else()
    set(QX_WINDOWS_QT "")
  endif()
  set(QX_WINDOWS_QT "${QX_WINDOWS_QT}" CACHE PATH "Qt built for Windows (empty: none)" FORCE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${QX_MINGW_TRIPLE} ${QX_WINDOWS_DEPS} ${QX_WINDOWS_QT})
if(QX_WINDOWS_QT)
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests (and GoogleTest's discovery of them) run under Wine.
find_program(QX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QX_WINE})
endif()

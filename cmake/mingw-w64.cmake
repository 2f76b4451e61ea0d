# SPDX-License-Identifier: BSD-2-Clause
# Cross-building the game for 64-bit Windows with MinGW-w64 (Debian packages
# g++-mingw-w64-x86-64-posix, or g++-mingw-w64-x86-64):
#
#   cmake -S . -B build-mingw --toolchain cmake/mingw-w64.cmake
#   cmake --build build-mingw          # gives build-mingw/brelvina.exe
#
# The executable is linked statically, so it runs on a bare Windows (or
# under wine) without MinGW's runtime libraries beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The compiler's names, and the message when it is missing, are the
# project's (cmake/Compilador.cmake, which looks before this file is read).
set(prefixo x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${brelvina_mingw_nomes})
set(CMAKE_FIND_ROOT_PATH /usr/${prefixo})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

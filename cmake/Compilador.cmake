# SPDX-License-Identifier: BSD-2-Clause
# Included before project(): a compiler or library that a preset names and
# the machine lacks stops the configure here, in one sentence that names the
# Debian package that has it and the line that installs it
# (cmake/Faltas.cmake), before CMake's own checks fail in many.
# Elsewhere, or with a compiler given by its path, CMake's checks speak.

# Each compiler a preset names by its command, with its Debian package.
set(brelvina_pacotes_de_compiladores "clang++=clang" "g++=g++")
if(DEFINED CMAKE_CXX_COMPILER AND NOT IS_ABSOLUTE "${CMAKE_CXX_COMPILER}")
  foreach(par IN LISTS brelvina_pacotes_de_compiladores)
    string(REPLACE "=" ";" par "${par}")
    list(GET par 0 comando)
    list(GET par 1 pacote)
    if(CMAKE_CXX_COMPILER STREQUAL comando)
      find_program(brelvina_compilador NAMES ${comando} NO_CACHE)
      if(NOT brelvina_compilador)
        set(frase "This build needs ${comando} (Debian package ${pacote}), which is not installed")
        brelvina_parar("${frase}" ${pacote})
      endif()
    endif()
  endforeach()
endif()

# MinGW-w64, which the Windows build needs: named by the toolchain file
# (cmake/mingw-w64.cmake) and by the windows preset's build beside this one.
# With that toolchain it is looked for here, before project() reads the
# file: an error from inside a toolchain file is followed by CMake's own,
# about a build tool that is there.
set(brelvina_mingw_nomes x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
string(CONCAT brelvina_mingw_frase "The Windows build needs MinGW-w64 (Debian package "
              "g++-mingw-w64-x86-64-posix), which is not installed")
if(CMAKE_TOOLCHAIN_FILE MATCHES "mingw-w64\\.cmake$")
  find_program(brelvina_mingw NAMES ${brelvina_mingw_nomes} NO_CACHE)
  if(NOT brelvina_mingw)
    brelvina_parar("${brelvina_mingw_frase}" g++-mingw-w64-x86-64-posix)
  endif()
endif()

# libc++ on Debian: its headers and its ABI library.
if("${CMAKE_CXX_FLAGS}" MATCHES "-stdlib=libc\\+\\+" AND EXISTS /etc/debian_version)
  file(GLOB brelvina_libcxxabi /usr/lib/*/libc++abi.so /usr/lib/llvm-*/lib/libc++abi.so)
  if(NOT EXISTS /usr/include/c++/v1/__config OR NOT brelvina_libcxxabi)
    string(CONCAT frase "This build needs libc++ (Debian packages libc++-dev and "
                  "libc++abi-dev), which is not installed")
    brelvina_parar("${frase}" libc++-dev libc++abi-dev)
  endif()
endif()

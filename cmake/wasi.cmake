# SPDX-License-Identifier: BSD-2-Clause
# Building the game for WebAssembly, wasm32-wasi, with Debian's packages:
# clang, lld and llvm, wasi-libc, libc++-dev-wasm32 and libclang-rt-dev-wasm32.
#
#   cmake -S . -B build-wasm --toolchain cmake/wasi.cmake -DBUILD_TESTING=OFF
#   cmake --build build-wasm            # gives build-wasm/brelvina.wasm
#
# The web preset builds it so, then makes brelvina.html and brelvina-wasi.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

find_program(CMAKE_CXX_COMPILER NAMES clang++)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "The WebAssembly build needs clang++ (Debian package clang), "
                      "which is not installed")
endif()
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# GNU ar writes an index that wasm-ld cannot read, so the game's library is
# archived with LLVM's own tools (Debian package llvm).  They are looked up
# anew at each configure and forced, so a cache made before they were
# installed does not keep GNU ar.
foreach(par "CMAKE_AR;llvm-ar" "CMAKE_RANLIB;llvm-ranlib")
  list(GET par 0 variavel)
  list(GET par 1 programa)
  find_program(brelvina_${programa} NAMES ${programa} NO_CACHE)
  if(NOT brelvina_${programa})
    message(FATAL_ERROR "The WebAssembly build needs ${programa} (Debian package llvm), "
                        "which is not installed")
  endif()
  set(${variavel} ${brelvina_${programa}} CACHE FILEPATH "" FORCE)
endforeach()
set(CMAKE_SYSROOT /usr)
# The host's libc++ headers, when installed, stand in /usr/include/c++/v1,
# which the sysroot would put before the WASI ones: only these are wanted.
# The compiler flags reach the link too, where a header path means nothing,
# so the link is told not to mention it.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem /usr/include/wasm32-wasi/c++/v1")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--strip-all -Wno-unused-command-line-argument")
set(CMAKE_EXECUTABLE_SUFFIX_CXX .wasm)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# SPDX-License-Identifier: BSD-2-Clause
# The Darwin build stood in for on Linux links with the host's GNU linker,
# which takes none of Apple's ld64 flags that CMake's Darwin platform adds
# to every link: binutils 2.45 refuses -search_paths_first as ambiguous.
# Loaded after the platform's settings (CMAKE_USER_MAKE_RULES_OVERRIDE).
foreach(lingua C CXX)
  foreach(variavel CMAKE_${lingua}_LINK_FLAGS CMAKE_SHARED_LIBRARY_CREATE_${lingua}_FLAGS
                   CMAKE_SHARED_MODULE_CREATE_${lingua}_FLAGS)
    if(DEFINED ${variavel})
      string(REGEX REPLACE "-Wl,-(search_paths_first|headerpad_max_install_names)" ""
                           ${variavel} "${${variavel}}")
    endif()
  endforeach()
endforeach()

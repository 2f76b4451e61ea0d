# SPDX-License-Identifier: BSD-2-Clause
# Packaging with CPack: on Windows a zip a player unpacks and runs; elsewhere,
# with BRELVINA_PACOTE, a Debian package laid out as Debian lays out games.
# There a tool that packaging needs and the machine lacks stops the
# configure, naming the Debian package that has it.  A build that asked for
# no package says nothing of packaging and compresses nothing.

set(CPACK_PACKAGE_NAME brelvina)
set(CPACK_PACKAGE_VENDOR "the Jogo da Brelvina developers")
set(CPACK_PACKAGE_CONTACT "Jogo da Brelvina developers <brelvina@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console game of two levels of rooms, in Portuguese")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The packages are reproducible: cmake/Epoca.cmake gives cpack the time of
# the last commit when SOURCE_DATE_EPOCH is not set.
find_package(Git QUIET)
set(CPACK_BRELVINA_GIT "${GIT_EXECUTABLE}")
set(CPACK_BRELVINA_FONTES ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/Epoca.cmake)

if(WIN32)
  # What a Windows player downloads: the game, the sample level file beside
  # it, the licence, and a short text with CR LF line ends.  Built with
  # cmake/mingw-w64.cmake (the windows preset) the game is linked statically
  # and needs nothing else; an MSYS2 build needs MinGW's runtime DLLs beside
  # it, and a Visual Studio build the Visual C++ Redistributable.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/LEIA-ME.txt ${PROJECT_BINARY_DIR}/LEIA-ME.txt @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_SOURCE_DIR}/brelvina.cfg ${PROJECT_SOURCE_DIR}/LICENSE
                ${PROJECT_BINARY_DIR}/LEIA-ME.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME brelvina-${PROJECT_VERSION}-win64)
  set(CPACK_STRIP_FILES ON)
  # The archiver stores the builder's user and group: cleared once it is made.
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/Reproduzivel.cmake)
  include(CPack)
  return()
endif()

if(NOT BRELVINA_PACOTE)
  return()
endif()

# Each tool, with the Debian package that brings it.
set(faltam "")
set(pacotes "")
foreach(par "GZIP;gzip;gzip" "FILE_CMD;file;file" "DPKG_SHLIBDEPS;dpkg-shlibdeps;dpkg-dev")
  list(GET par 0 variavel)
  list(GET par 1 programa)
  list(GET par 2 pacote)
  find_program(${variavel} ${programa})
  if(NOT ${variavel})
    list(APPEND faltam "${programa} (Debian package ${pacote})")
    list(APPEND pacotes ${pacote})
  endif()
endforeach()
if(faltam)
  list(JOIN faltam ", " faltam)
  brelvina_falta("Packaging needs ${faltam}, not found" ${pacotes})
  return()
endif()

# The Debian package lays the game out as Debian does, whatever this build's
# own install directories: the game in games/, the manual page and the
# changelog compressed, the copyright file, and the sample level file among
# the examples.  Only cpack installs this component; a plain cmake --install
# leaves it out.
foreach(texto doc/brelvina.6 cmake/changelog)
  get_filename_component(nome ${texto} NAME)
  add_custom_command(OUTPUT ${nome}.gz
                     COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${texto} > ${nome}.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/${texto})
endforeach()
add_custom_target(textos_comprimidos ALL DEPENDS brelvina.6.gz changelog.gz)
install(TARGETS brelvina RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/brelvina.6.gz DESTINATION share/man/man6 COMPONENT debian
        EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION share/doc/brelvina COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/brelvina.cfg DESTINATION share/doc/brelvina/examples
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};brelvina;debian;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Jogo da Brelvina is a game for one player, with all its texts in
Portuguese. The player sets up two levels, each a single row of rooms,
typed at the console or loaded from the file brelvina.cfg, and then plays:
jumping left and right, collecting every treasure, avoiding mines, taking
stairs between the levels and reaching the goal.
.
It reads everything from standard input, so it can also be driven over
pipes by scripts and teachers' programs.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The modes of the package's folders and of its members are the project's,
# whatever the builder's umask (cmake/Modos.cmake, cmake/Reproduzivel.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/Modos.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/Reproduzivel.cmake)
# The lancamento preset: once the package is made, every download in one
# folder (cmake/Lancamento.cmake); the zip and the page are made by the
# build before it, at these paths.
if(BRELVINA_LANCAMENTO)
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/Lancamento.cmake)
  set(CPACK_BRELVINA_LANCAMENTO ${PROJECT_BINARY_DIR}/lancamento)
  set(CPACK_BRELVINA_OUTROS ${PROJECT_BINARY_DIR}/windows/brelvina-${PROJECT_VERSION}-win64.zip
                            ${PROJECT_BINARY_DIR}/brelvina.html)
endif()
include(CPack)

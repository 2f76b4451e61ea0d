# SPDX-License-Identifier: BSD-2-Clause
# Run by cpack once a package is made (CPACK_POST_BUILD_SCRIPTS): what the
# archivers store of the builder goes, so that two builders get the same
# bytes.  A Windows zip keeps the builder's user and group, which
# zip_sem_dono.pl clears; a Debian package, its members' modes, which follow
# the builder's umask and deb_modos.pl sets to 0644.  Both are beside this
# file.  Without perl the package keeps them, and a warning says so.
find_program(brelvina_perl perl NO_CACHE)
foreach(pacote IN LISTS CPACK_PACKAGE_FILES)
  if(pacote MATCHES "\\.zip$")
    set(guiao zip_sem_dono.pl)
  elseif(pacote MATCHES "\\.deb$")
    set(guiao deb_modos.pl)
  else()
    continue()
  endif()
  if(NOT brelvina_perl)
    message(WARNING "perl not found: ${pacote} keeps what its builder's user and umask gave it")
    continue()
  endif()
  execute_process(COMMAND ${brelvina_perl} ${CMAKE_CURRENT_LIST_DIR}/${guiao} ${pacote}
                  RESULT_VARIABLE limpo)
  if(NOT limpo EQUAL 0)
    message(FATAL_ERROR "${guiao} failed on ${pacote}")
  endif()
endforeach()

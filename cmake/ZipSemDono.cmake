# SPDX-License-Identifier: BSD-2-Clause
# Run by cpack once the Windows zip is made (CPACK_POST_BUILD_SCRIPTS): the
# builder's user and group, which the archiver stores in it, are cleared by
# zip_sem_dono.pl, beside this file, so that two builders get the same
# bytes.  Without perl the zip keeps them, and a warning says so.
find_program(brelvina_perl perl NO_CACHE)
foreach(pacote IN LISTS CPACK_PACKAGE_FILES)
  if(NOT pacote MATCHES "\\.zip$")
    continue()
  endif()
  if(NOT brelvina_perl)
    message(WARNING "perl not found: ${pacote} keeps the builder's user and group")
    continue()
  endif()
  execute_process(COMMAND ${brelvina_perl} ${CMAKE_CURRENT_LIST_DIR}/zip_sem_dono.pl ${pacote}
                  RESULT_VARIABLE limpo)
  if(NOT limpo EQUAL 0)
    message(FATAL_ERROR "zip_sem_dono.pl failed on ${pacote}")
  endif()
endforeach()

# SPDX-License-Identifier: BSD-2-Clause
# Read by cpack before it packs.  Without SOURCE_DATE_EPOCH, the time of the
# sources' last commit stands for it, so that the same sources give the same
# package bytes, built as the README types it; set, it is left as it is.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_BRELVINA_GIT)
  execute_process(COMMAND "${CPACK_BRELVINA_GIT}" -C "${CPACK_BRELVINA_FONTES}" log -1 --format=%ct
                  OUTPUT_VARIABLE brelvina_epoca OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE brelvina_git)
  if(brelvina_git EQUAL 0 AND brelvina_epoca MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${brelvina_epoca})
  endif()
endif()

# SPDX-License-Identifier: BSD-2-Clause
# Run by cpack once it has installed what it packs, before it packs it
# (CPACK_PRE_BUILD_SCRIPTS).  cpack makes the package's folders with the
# builder's umask: a Debian 13 login's, 0002, would make them 0775 and the
# package other bytes.  Here every folder gets 0755, the mode Debian
# requires, whoever builds it; the files already have theirs from install(),
# 0755 for the game and 0644 for the rest, whatever the umask.
file(GLOB_RECURSE brelvina_tudo LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(caminho IN LISTS brelvina_tudo)
  if(IS_DIRECTORY "${caminho}" AND NOT IS_SYMLINK "${caminho}")
    file(CHMOD "${caminho}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

# SPDX-License-Identifier: BSD-2-Clause
# Run by cpack once the Debian package is made, in the lancamento preset
# (CPACK_POST_BUILD_SCRIPTS): every download a player or a packager takes,
# the package, the Windows zip and brelvina.html, copied into one folder,
# with SHA256SUMS, in the format sha256sum -c reads, sorted by name.  Each
# is reproducible, and so the folder is: two runs give the same bytes, and
# the same modes, 0644 for each file, whatever the builder's umask.
set(pasta ${CPACK_BRELVINA_LANCAMENTO})
set(modo OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE_RECURSE ${pasta})
file(MAKE_DIRECTORY ${pasta})
set(nomes "")
foreach(ficheiro IN LISTS CPACK_PACKAGE_FILES CPACK_BRELVINA_OUTROS)
  if(NOT EXISTS ${ficheiro})
    message(FATAL_ERROR "${ficheiro} was not made: the build comes before the package")
  endif()
  get_filename_component(nome ${ficheiro} NAME)
  file(COPY_FILE ${ficheiro} ${pasta}/${nome})
  file(CHMOD ${pasta}/${nome} PERMISSIONS ${modo})
  list(APPEND nomes ${nome})
endforeach()
list(SORT nomes)
set(somas "")
foreach(nome IN LISTS nomes)
  file(SHA256 ${pasta}/${nome} soma)
  string(APPEND somas "${soma}  ${nome}\n")
endforeach()
file(WRITE ${pasta}/SHA256SUMS "${somas}")
file(CHMOD ${pasta}/SHA256SUMS PERMISSIONS ${modo})
file(CHMOD ${pasta} PERMISSIONS ${modo} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
message(STATUS "The downloads, with SHA256SUMS: ${pasta}")

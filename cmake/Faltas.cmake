# SPDX-License-Identifier: BSD-2-Clause
# What the configure finds missing, gathered so that one run names it all:
# each part of the build that lacks a tool adds its sentence and the Debian
# packages that bring what it lacks, and goes no further; the end of the
# configure then stops once, with every sentence and one install line.
# Included before project(), so that cmake/Compilador.cmake stops the same way.

# One part's sentence, and the packages that would mend it.
function(brelvina_falta frase)
  set_property(GLOBAL APPEND PROPERTY BRELVINA_FALTAS_FRASES "${frase}")
  set_property(GLOBAL APPEND PROPERTY BRELVINA_FALTAS_PACOTES ${ARGN})
endfunction()

# Stops the configure at once: the text, then the lines that install the
# packages that would mend it.
function(brelvina_parar texto)
  list(JOIN ARGN " " linha)
  message(FATAL_ERROR "${texto}.\nOn Debian, install them as root with these two lines "
                      "(each after sudo, if you use it):\n  apt-get update\n"
                      "  apt-get install --no-install-recommends ${linha}")
endfunction()

# The configure's end: stops with everything missing, if anything is.
function(brelvina_parar_se_faltar)
  get_property(frases GLOBAL PROPERTY BRELVINA_FALTAS_FRASES)
  if(NOT frases)
    return()
  endif()
  get_property(pacotes GLOBAL PROPERTY BRELVINA_FALTAS_PACOTES)
  list(REMOVE_DUPLICATES pacotes)
  list(JOIN frases ".\n" texto)
  brelvina_parar("${texto}" ${pacotes})
endfunction()

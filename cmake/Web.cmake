# SPDX-License-Identifier: BSD-2-Clause
# The web build, beside this one (BRELVINA_WEB, the web preset): the game's
# four sources built for wasm32-wasi, made able to wait for the player in a
# browser (Asyncify, around the module's reads and writes), and from it two
# products in this build folder:
#
#   brelvina.html   one page that plays offline, opened from the disk
#   brelvina-wasi   the module under Node, on standard input and output
#
# Every tool it needs that the machine lacks is named with its Debian
# package when the configure stops (cmake/Faltas.cmake).  The page's npm packages are those pinned in
# web/package-lock.json, installed with npm ci into this build folder, with
# npm's cache beside them; npm 12's compile cache, which it would keep in
# TMPDIR, is off.

set(faltam "")
set(pacotes "")
foreach(par "/usr/lib/wasm32-wasi/libc.a;wasi-libc" "/usr/lib/wasm32-wasi/libc++.a;libc++-dev-wasm32"
            "/usr/include/wasm32-wasi/c++/v1/__config;libc++-dev-wasm32")
  list(GET par 0 ficheiro)
  list(GET par 1 pacote)
  if(NOT EXISTS ${ficheiro})
    list(APPEND faltam "${ficheiro} (Debian package ${pacote})")
    list(APPEND pacotes ${pacote})
  endif()
endforeach()
file(GLOB brelvina_builtins /usr/lib/llvm-*/lib/clang/*/lib/wasi/libclang_rt.builtins-wasm32.a)
if(NOT brelvina_builtins)
  list(APPEND faltam "libclang_rt.builtins-wasm32.a (Debian package libclang-rt-dev-wasm32)")
  list(APPEND pacotes libclang-rt-dev-wasm32)
endif()
foreach(par "CLANGXX;clang++;clang" "WASM_LD;wasm-ld;lld" "LLVM_AR;llvm-ar;llvm"
            "LLVM_RANLIB;llvm-ranlib;llvm" "WASM_OPT;wasm-opt;binaryen" "WASM_AS;wasm-as;binaryen"
            "NODE;node;nodejs" "NPM;npm;npm")
  list(GET par 0 variavel)
  list(GET par 1 programa)
  list(GET par 2 pacote)
  find_program(BRELVINA_${variavel} ${programa})
  if(NOT BRELVINA_${variavel})
    list(APPEND faltam "${programa} (Debian package ${pacote})")
    list(APPEND pacotes ${pacote})
  endif()
endforeach()
if(faltam)
  list(JOIN faltam ", " faltam)
  brelvina_falta("The web build needs ${faltam}, not found" ${pacotes})
  return()
endif()

ExternalProject_Add(brelvina_wasm
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/wasm
  CMAKE_ARGS --toolchain ${PROJECT_SOURCE_DIR}/cmake/wasi.cmake -DCMAKE_BUILD_TYPE=Release
             -DBUILD_TESTING=OFF -DBRELVINA_WERROR=${BRELVINA_WERROR}
  BUILD_COMMAND ${construir_alvo} brelvina
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${PROJECT_BINARY_DIR}/wasm/brelvina.wasm)

# The page's packages, as the lockfile pins them.
set(npm ${PROJECT_BINARY_DIR}/npm)
set(modulos ${npm}/node_modules)
file(MAKE_DIRECTORY ${npm})
add_custom_command(
  OUTPUT ${modulos}/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/package.json
          ${PROJECT_SOURCE_DIR}/web/package-lock.json ${npm}
  COMMAND ${CMAKE_COMMAND} -E env npm_config_cache=${npm}/cache npm_config_update_notifier=false
          NODE_DISABLE_COMPILE_CACHE=1 ${BRELVINA_NPM} ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${npm}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/package.json ${PROJECT_SOURCE_DIR}/web/package-lock.json
  COMMENT "npm ci: the page's packages")

# Asyncify lets the module's reads and writes wait: a browser cannot block
# while the player thinks, and the page gives way between slices of output.
set(asyncify asyncify-imports@wasi_snapshot_preview1.fd_read,wasi_snapshot_preview1.fd_write)

# The small modules the WASI layer's own tests run (web/testes/wasm), built
# with Asyncify as the game is.
file(GLOB modulos_de_teste CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/testes/wasm/*.wat)
set(BRELVINA_WASM_DE_TESTE ${PROJECT_BINARY_DIR}/testes-wasm)
set(feitos "")
foreach(fonte IN LISTS modulos_de_teste)
  get_filename_component(nome ${fonte} NAME_WE)
  set(feito ${BRELVINA_WASM_DE_TESTE}/${nome}.wasm)
  add_custom_command(
    OUTPUT ${feito}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRELVINA_WASM_DE_TESTE}
    COMMAND ${BRELVINA_WASM_AS} ${fonte} -o ${feito}.sem-asyncify
    COMMAND ${BRELVINA_WASM_OPT} --asyncify --pass-arg=${asyncify} ${feito}.sem-asyncify -o ${feito}
    DEPENDS ${fonte}
    COMMENT "wasm-as: ${nome}.wasm, for the WASI layer's tests")
  list(APPEND feitos ${feito})
endforeach()
add_custom_target(brelvina_wasm_de_teste ALL DEPENDS ${feitos})
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/brelvina.wasm
  COMMAND ${BRELVINA_WASM_OPT} -O3 --asyncify --pass-arg=${asyncify}
          ${PROJECT_BINARY_DIR}/wasm/brelvina.wasm -o ${PROJECT_BINARY_DIR}/brelvina.wasm
  DEPENDS ${PROJECT_BINARY_DIR}/wasm/brelvina.wasm brelvina_wasm
  COMMENT "wasm-opt --asyncify: brelvina.wasm")

# The licences of what the page carries: the game's, xterm.js's, and those
# of the WASI C library, libc++ and the compiler's builtins linked into it.
file(GLOB licencas_do_sistema /usr/share/doc/wasi-libc/copyright
     /usr/share/doc/libc++-*-dev-wasm32/copyright /usr/share/doc/libc++abi-*-dev-wasm32/copyright
     /usr/share/doc/libclang-rt-*-dev-wasm32/copyright)
set(licencas ${PROJECT_SOURCE_DIR}/LICENSE ${modulos}/@xterm/xterm/LICENSE
             ${modulos}/@xterm/addon-fit/LICENSE ${licencas_do_sistema})
file(GLOB fontes_web CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*.js ${PROJECT_SOURCE_DIR}/web/*.mjs
     ${PROJECT_SOURCE_DIR}/web/*.html ${PROJECT_SOURCE_DIR}/web/*.css
     ${PROJECT_SOURCE_DIR}/web/testes/corredor/*.js ${PROJECT_SOURCE_DIR}/web/testes/corredor/*.sh)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/brelvina.html ${PROJECT_BINARY_DIR}/brelvina-wasi
         ${PROJECT_BINARY_DIR}/brelvina-wasi.js
  COMMAND ${BRELVINA_NODE} ${PROJECT_SOURCE_DIR}/web/construir.mjs ${PROJECT_BINARY_DIR}/brelvina.wasm
          ${PROJECT_SOURCE_DIR}/brelvina.cfg ${PROJECT_BINARY_DIR} ${modulos} ${licencas}
  DEPENDS ${PROJECT_BINARY_DIR}/brelvina.wasm ${modulos}/.package-lock.json ${fontes_web}
          ${PROJECT_SOURCE_DIR}/brelvina.cfg ${PROJECT_SOURCE_DIR}/Brelvina.h
  COMMENT "brelvina.html and brelvina-wasi")
add_custom_target(brelvina_web ALL DEPENDS ${PROJECT_BINARY_DIR}/brelvina.html
                                           ${PROJECT_BINARY_DIR}/brelvina-wasi)
set(BRELVINA_WASI ${PROJECT_BINARY_DIR}/brelvina-wasi)
set(BRELVINA_HTML ${PROJECT_BINARY_DIR}/brelvina.html)
set(BRELVINA_MODULOS_NPM ${modulos})

#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# brelvina-wasi: Jogo da Brelvina's WebAssembly module played under Node on
# this process's standard input, output and error, as ./build/brelvina
# plays on them.  brelvina-wasi.js and brelvina.wasm stand beside it.
#
# Node covers up what a program is started with: it puts /dev/null on a
# standard descriptor that was closed, and sets ignored signals back to
# their default.  So this looks first, and says what it saw: which of the
# game's descriptors are open, handed to Node as 3, 4 and 5, and the mask
# of the signals ignored at the start.  Node's own 0, 1 and 2 are /dev/null.
aqui=$(dirname "$(readlink -f "$0")")
abertos=
redirecoes=
# true, not ":", since a redirection that fails on a special built-in ends
# the shell; a failure's message goes to a standard error closed or silenced
if true 2>/dev/null 9<&0; then abertos="$abertos 0" redirecoes="$redirecoes 3<&0"; fi
if true 2>/dev/null 9>&1; then abertos="$abertos 1" redirecoes="$redirecoes 4>&1"; fi
if true 9>&2 2>/dev/null; then abertos="$abertos 2" redirecoes="$redirecoes 5>&2"; fi
ignorados=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$$/status" 2>/dev/null)
# Node runs with nothing of this environment but what the runner reads:
# NODE_OPTIONS and the like would change Node under the game (a stack too
# small for it, a debugger), and the game itself reads no variable.  The
# tests' fault layer reads its BRELVINA_FALHAS_ ones.
node=$(command -v node) || { echo "brelvina-wasi: node not found" >&2; exit 127; }
ambiente="BRELVINA_WASI_ABERTOS=\"\$abertos\" BRELVINA_WASI_IGNORADOS=\"\$ignorados\""
for nome in LER ESCREVER ESPERAR ERROS FICHEIRO REGISTO; do
    if eval "[ -n \"\${BRELVINA_FALHAS_$nome+x}\" ]"; then
        ambiente="$ambiente BRELVINA_FALHAS_$nome=\"\$BRELVINA_FALHAS_$nome\""
    fi
done
eval "exec env -i $ambiente \"\$node\" \"\$aqui/brelvina-wasi.js\" $redirecoes </dev/null >/dev/null 2>/dev/null"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Coverage, as figures to read, never as a gate: the cobertura preset
# builds the game and its tests with g++ --coverage (and the web build
# beside them) and runs every test but the web wing's and those that do
# not depend on the build; then gcov tells, for each of the game's
# sources, the lines and branches those tests reached, and Node's own
# coverage, over the web wing's unit tests (web.unidades), the lines,
# branches and functions of each web module, with the lines neither
# reached.  A failing test is said, and the figures are printed all the
# same; the status is then the tests'.
#
#   bash tests/cobertura.sh        (from the repository's root)
set -euo pipefail
cd "$(dirname "$0")/.."
pasta=build-cobertura

estado=0
# What gcov counts is what this run reached, not an earlier one's too.
mkdir -p "$pasta"
find "$pasta" -name "*.gcda" -delete
cmake --workflow --preset cobertura >"$pasta/testes.log" 2>&1 || estado=$?
grep -E '^[0-9]+% tests passed|tests failed out of' "$pasta/testes.log" || true
[ "$estado" = 0 ] || echo "the tests failed (status $estado): their log is $pasta/testes.log"

# gcov, for each source, in a scratch folder: its summary, and its
# annotated copy, for the lines no test reached.
rascunho=$(mktemp -d)
trap 'rm -rf "$rascunho"' EXIT
objetos=$(pwd)/$pasta/CMakeFiles
echo
echo "C++ (gcov, the cobertura preset's tests): lines, branches taken, lines not reached"
for fonte in Brelvina.cpp Menu.cpp Consola.cpp main.cpp; do
    case "$fonte" in
    main.cpp) alvo=brelvina.dir ;;
    *) alvo=brelvina_jogo.dir ;;
    esac
    (cd "$rascunho" && gcov -b "$objetos/$alvo/$fonte.gcda" >resumo 2>/dev/null) || true
    linhas=$(awk -v f="$fonte" '$0 ~ "^File .*/" f "\x27$" { d = 1; next }
        d && /^Lines executed:/ { sub(/^Lines executed:/, ""); print; exit }' "$rascunho/resumo")
    ramos=$(awk -v f="$fonte" '$0 ~ "^File .*/" f "\x27$" { d = 1; next }
        d && /^Taken at least once:/ { sub(/^Taken at least once:/, ""); print; exit }
        d && /^No branches/ { print "no branches"; exit }' "$rascunho/resumo")
    fora=$(awk -F: '$1 ~ /#####/ { gsub(/ /, "", $2); print $2 }' "$rascunho/$fonte.gcov" 2>/dev/null |
        awk 'NR == 1 { a = b = $1; next } $1 == b + 1 { b = $1; next }
             { printf "%s%s ", a, (a == b ? "" : "-" b); a = b = $1 }
             END { if (NR) printf "%s%s", a, (a == b ? "" : "-" b) }')
    printf '  %-13s lines %s, branches %s\n' "$fonte" "${linhas:-not measured}" "${ramos:-not measured}"
    [ -z "$fora" ] || printf '  %-13s not reached: %s\n' "" "$fora"
done

# Node's coverage of the web wing's unit tests, run in this process: the
# rows of its report for the web modules (the runner's own, which the
# tests start as another process, are not counted).
echo
echo "JavaScript (node --test --experimental-test-coverage, web.unidades):" \
    "line %, branch %, function %, lines not reached"
env BRELVINA_WASM_DE_TESTE="$(pwd)/$pasta/testes-wasm" BRELVINA_WASI="$(pwd)/$pasta/brelvina-wasi" \
    node --test --experimental-test-coverage web/testes/unidades/*.test.mjs \
    >"$rascunho/node" 2>&1 || { estado=1; echo "the web wing's unit tests failed:"; tail -n 30 "$rascunho/node"; }
awk -F'|' '/start of coverage report/ { d = 1; next } /end of coverage report/ { d = 0 }
    d && $1 ~ /web\/[^ ]*\.js *$/ && $1 !~ /\.test\./ {
        gsub(/^# */, "", $1); gsub(/ +$/, "", $1); gsub(/ /, "", $2); gsub(/ /, "", $3)
        gsub(/ /, "", $4); gsub(/^ +| +$/, "", $5)
        printf "  %-32s %6s %6s %6s  %s\n", $1, $2, $3, $4, $5 }' "$rascunho/node"
exit "$estado"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The sample game, doc/partida.md, is the game's own output: the answers
# typed in it are played on the sample level file, and what the game writes
# must be the sample without those answers, byte for byte, but for the menus
# after the first, which the sample cuts down to their heading and "  ...".
#
#   amostra.sh [--crlf] SAMPLE FOLDER COMMAND...
#
# COMMAND runs the game in FOLDER, which holds the level file.  With --crlf
# every line end the game writes must be CR LF, as on Windows; they are
# compared as line ends.
set -euo pipefail
export LC_ALL=C
crlf=0
if [ "$1" = --crlf ]; then
    crlf=1
    shift
fi
amostra=$1 onde=$2
shift 2
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

# The sample: the lines inside the document's first fence.
awk '/^```/ { n++; next } n == 1' "$amostra" >"$pasta/amostra"
[ -s "$pasta/amostra" ] || { echo "no sample session in ${amostra##*/}"; exit 1; }

# A line of the sample that starts with a prompt holds what the player typed
# after it.  The prompts are compared as plain text, not as patterns.
export MENU='> ' MOVIMENTO="Movimento (formato: 'right #' ou 'left #'): "
prompt='function prompt(linha) {
    if (index(linha, ENVIRON["MENU"]) == 1) return ENVIRON["MENU"]
    if (index(linha, ENVIRON["MOVIMENTO"]) == 1) return ENVIRON["MOVIMENTO"]
    return ""
}'
# What is typed: each answer, on a line of its own.
awk "$prompt"' { p = prompt($0) } p != "" { print substr($0, length(p) + 1) }' \
    "$pasta/amostra" >"$pasta/entrada"
# What the game writes for it: the sample with each answer and its line end
# taken out, since the game does not echo what is typed.
awk "$prompt"' { p = prompt($0) } p != "" { printf "%s", p; next } { print }' \
    "$pasta/amostra" >"$pasta/esperado"

(cd "$onde" && "$@" <"$pasta/entrada" >"$pasta/saida")
if [ "$crlf" = 1 ]; then
    linhas=$(tr -cd '\n' <"$pasta/saida" | wc -c)
    crs=$(tr -cd '\r' <"$pasta/saida" | wc -c)
    pares=$(grep -c $'\r$' "$pasta/saida" || true)
    [ "$linhas" = "$pares" ] && [ "$crs" = "$linhas" ] || { echo "not every line end is CR LF"; exit 1; }
    tr -d '\r' <"$pasta/saida" >"$pasta/saida-lf"
    mv "$pasta/saida-lf" "$pasta/saida"
fi

# The menus after the first, cut down as the sample shows them.
awk '/^\*\*\*\*\*\* Jogo da Brelvina \*\*\*\*\*\*$/ && ++menus > 1 { print; print "  ..."; cortar = 1; next }
     cortar && /^\*+$/ { cortar = 0; next }
     !cortar' "$pasta/saida" >"$pasta/visto"

if ! diff -u "$pasta/esperado" "$pasta/visto"; then
    echo "the sample session is not what the game writes (- ${amostra##*/}, + game)"
    exit 1
fi
echo "the sample session is the game's output: $(wc -l <"$pasta/amostra") lines"

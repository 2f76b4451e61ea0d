#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The README's sample session is the game's own output: the answers typed in
# it are played on the sample level file, and the screen that gives must be
# the sample byte for byte, but for the menus after the first, which the
# sample cuts down to their heading and "  ...".
#
#   leia_me.sh [--crlf] README FOLDER COMMAND...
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
leia_me=$1 onde=$2
shift 2
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

# The sample: the lines inside the first fence after "## A sample session".
awk '/^## A sample session/ { dentro = 1 } dentro && /^```/ { n++; next } dentro && n == 1' \
    "$leia_me" >"$pasta/amostra"
[ -s "$pasta/amostra" ] || { echo "no sample session in the README"; exit 1; }

menu='> '
movimento="Movimento (formato: 'right #' ou 'left #'): "
# What is typed: whatever follows a prompt on the sample's lines, the prompts
# compared as plain text.
menu=$menu movimento=$movimento awk '
    index($0, ENVIRON["menu"]) == 1 { print substr($0, length(ENVIRON["menu"]) + 1); next }
    index($0, ENVIRON["movimento"]) == 1 { print substr($0, length(ENVIRON["movimento"]) + 1) }
' "$pasta/amostra" >"$pasta/entrada"
(cd "$onde" && "$@" <"$pasta/entrada" >"$pasta/saida")
if [ "$crlf" = 1 ]; then
    semCr=$(tr -d '\r' <"$pasta/saida" | wc -c)
    linhas=$(tr -cd '\n' <"$pasta/saida" | wc -c)
    pares=$(grep -c $'\r$' "$pasta/saida" || true)
    [ "$linhas" = "$pares" ] && [ $(($(wc -c <"$pasta/saida") - semCr)) = "$linhas" ] ||
        { echo "not every line end is CR LF"; exit 1; }
    tr -d '\r' <"$pasta/saida" >"$pasta/saida-lf"
    mv "$pasta/saida-lf" "$pasta/saida"
fi

# The screen: each answer, and its line end, after the prompt it answered.
resto=$(cat "$pasta/saida"; printf x)
resto=${resto%x}
ecra=
while read -r resposta; do
    antes=${resto%%"$menu"*}
    prompt=$menu
    antesMov=${resto%%"$movimento"*}
    if [ "${#antesMov}" -lt "${#antes}" ]; then
        antes=$antesMov
        prompt=$movimento
    fi
    [ "${#antes}" -lt "${#resto}" ] || { echo "the game asked fewer questions than the sample"; exit 1; }
    ecra+="$antes$prompt$resposta"$'\n'
    resto=${resto:$((${#antes} + ${#prompt}))}
done <"$pasta/entrada"
printf '%s' "$ecra$resto" |
    awk '/^\*\*\*\*\*\* Jogo da Brelvina \*\*\*\*\*\*$/ && ++menus > 1 { print; print "  ..."; cortar = 1; next }
         cortar && /^\*+$/ { cortar = 0; next }
         !cortar' >"$pasta/esperado"

if ! diff -u "$pasta/esperado" "$pasta/amostra"; then
    echo "the README's sample session is not what the game writes (- game, + README)"
    exit 1
fi
echo "the README's sample session is the game's output: $(wc -l <"$pasta/amostra") lines"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The README, the manual page and the guides in doc/ quote the game: its
# room bound, the bytes the page keeps of a level file (two lines of the
# bound), and its menu (the README and the manual page).
# Here they are read from the built game itself, so a changed bound or a
# new option fails until the prose says it:
#   - the bound, from the game's own refusal of a layout too long;
#   - every number the documents write in one of the shapes below, which
#     is the one place that knows how their sentences quote the bound;
#   - the menu's options, from the menu the game writes, against the
#     README's table and the manual page's list.
#
#   prosa.sh GAME README MANUAL [DOCUMENT...]
set -euo pipefail
jogo=$1 leia_me=$2 manual=$3
shift 3

# The bound: the number in the game's answer to a layout of 1000 rooms.
resposta=$(printf '1 %s 9\n' "$(printf 'x%.0s' $(seq 1000))" | "$jogo")
n=$(sed -n 's/.*Erro: O layout deve ter no maximo \([0-9]*\) salas\..*/\1/p' <<<"$resposta")
[ -n "$n" ] || { echo "the game refused no layout of 1000 rooms"; exit 1; }
d=$((2 * n))

# Each shape of sentence that quotes a bound, as an extended regular
# expression whose first group is the number, and the number it must be.
formas=(
    "([0-9]+) rooms?\\b:$n"
    "([0-9]+) room symbols:$n"
    "no maximo ([0-9]+) salas:$n"
    "([0-9]+) bytes or more:$n"
    "after the ([0-9]+)th:$n"
    "line of exactly ([0-9]+):$n"
    "([0-9]+) bytes the game reads:$d"
)
falhas=0
for documento in "$leia_me" "$manual" "$@"; do
    texto=$(tr -s '\n ' '  ' <"$documento")
    for par in "${formas[@]}"; do
        forma=${par%:*} deve=${par##*:}
        while read -r achado; do
            [ -n "$achado" ] || continue
            numero=$(sed -E "s/^$forma.*/\\1/" <<<"$achado")
            if [ "$numero" != "$deve" ]; then
                echo "${documento##*/} says \"$achado\"; the game's bound makes it $deve"
                falhas=1
            fi
        done < <(grep -o -E "$forma" <<<"$texto" || true)
    done
done

# The menu's options: the game's, the README's table rows and the manual
# page's list under "The menu".
opcoes=$(printf '9\n' | "$jogo" | sed -n 's/^\([0-9]\) - .*/\1/p' | sort | tr '\n' ' ')
tabela=$(sed -n '/^| Option |/,/^$/p' "$leia_me" | sed -n 's/^| \([0-9]\) |.*/\1/p' | sort |
    tr '\n' ' ')
lista=$(sed -n '/^\.SS The menu/,/^\.SS/p' "$manual" | sed -n '/^\.TP/{n;s/^\.B \([0-9]\)$/\1/p}' |
    sort | tr '\n' ' ')
[ "$tabela" = "$opcoes" ] || { echo "README's menu: $tabela; the game's: $opcoes"; falhas=1; }
[ "$lista" = "$opcoes" ] || { echo "the manual page's menu: $lista; the game's: $opcoes"; falhas=1; }
[ "$falhas" = 0 ] || exit 1
echo "the documents quote the bound $n, the $d bytes and the options $(xargs <<<"$opcoes")" \
    "as the game has them"

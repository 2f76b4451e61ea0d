#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Installs the game into a scratch prefix and checks what lands there: the
# game in bin/, and a manual page in the games section that renders cleanly.
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa man
build=$1
prefixo=$(mktemp -d)
trap 'rm -rf "$prefixo"' EXIT

cmake --install "$build" --prefix "$prefixo" >/dev/null
jogo=$prefixo/bin/brelvina
pagina=$prefixo/share/man/man6/brelvina.6
[ -x "$jogo" ] || { echo "not installed: bin/brelvina"; exit 1; }
[ -f "$pagina" ] || { echo "not installed: share/man/man6/brelvina.6"; exit 1; }

avisos=$(MANWIDTH=80 man --warnings -l "$pagina" 2>&1 >/dev/null)
[ -z "$avisos" ] || { echo "the manual page renders with warnings:"; echo "$avisos"; exit 1; }
for seccao in NAME SYNOPSIS DESCRIPTION FILES DIAGNOSTICS "EXIT STATUS" NOTES "   Leaving"; do
    grep -q "^$seccao" <<<"$(MANWIDTH=80 man -l "$pagina" 2>/dev/null)" ||
        { echo "the manual page lacks $seccao"; exit 1; }
done

# No word may be broken across a line end at 80 columns; a long message may
# wrap, but only between words.  man marks a break with a hyphen, ASCII or
# the Unicode one, after a letter at the end of the line.
texto=$(MANWIDTH=80 man -l "$pagina" 2>/dev/null | col -b)
partidas=$(grep -n -E $'[[:alpha:]](-|\xe2\x80\x90)$' <<<"$texto" || true)
[ -z "$partidas" ] || { echo "words hyphenated across line ends:"; echo "$partidas"; exit 1; }
# A message stands on a line of its own, however far groff indents it
# (groff 1.24 indents less than 1.22).
for mensagem in "Saindo do jogo." "Por favor, configure os niveis novamente." \
    "Voce caiu em uma mina! Fim do jogo."; do
    grep -q -x -F "$mensagem" <<<"$(sed 's/^[[:space:]]*//' <<<"$texto")" ||
        { echo "the manual page does not list '$mensagem' on a line of its own"; exit 1; }
done

printf '9\n' | "$jogo" | grep -q -x -F "> Saindo do jogo." ||
    { echo "the installed game does not run"; exit 1; }
echo "installed and rendered: bin/brelvina, share/man/man6/brelvina.6"

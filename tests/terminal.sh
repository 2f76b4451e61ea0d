#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Sessions in a real terminal: tmux runs the game on the sample level file,
# keys are typed as a player types them, and every step waits on what the
# screen shows, never on a pause.  The time limit of a step only ends a
# session that would otherwise hang, so it is generous: a busy machine makes
# a step slower, not a test fail.  One session is played to a win; two more
# end with Ctrl-D after a word, at the menu and in a game, where a second
# Ctrl-D must be the last the game asks for.
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa tmux
jogo=$1
amostra=$2
pasta=$(mktemp -d)
sessoes=0
# Each session's tmux server has its socket in the scratch folder, which
# goes when the test ends.
t() { tmux -S "$pasta/tmux-$sessoes" -f /dev/null "$@"; }
terminar() {
    t kill-server 2>/dev/null || true
    rm -rf "$pasta"
}
trap terminar EXIT
limite=60

cp "$amostra" "$pasta/brelvina.cfg"
# Each session has a tmux server of its own, so that one ending cannot
# race the next starting.  The shell around the game keeps its exit status
# in a file once it ends, and the pane stays on screen after that.
iniciar() {
    t kill-server 2>/dev/null || true
    sessoes=$((sessoes + 1))
    rm -f "$pasta/estado"
    printf -v comando '%q; echo $? >estado' "$jogo"
    t new-session -d -x 100 -y 50 -c "$pasta" "$comando" \; set-option -g remain-on-exit on
}

ecra() { t capture-pane -p -S - -t 0; }

# Waits until the screen, history included, holds N lines with the text.
esperar() {
    local texto=$1 vezes=$2 ate=$((SECONDS + limite))
    until [ "$(ecra | grep -c -F -- "$texto")" -ge "$vezes" ]; do
        if [ "$SECONDS" -ge "$ate" ]; then
            echo "no $vezes x '$texto' on screen after ${limite}s; the screen holds:"
            ecra
            exit 1
        fi
        sleep 0.05
    done
}

# Waits for the game to end; fails unless its exit status is 0.
esperar_fim() {
    local ate=$((SECONDS + limite)) estado
    until [ -s "$pasta/estado" ]; do
        [ "$SECONDS" -lt "$ate" ] || { echo "the game did not end: $1"; ecra; exit 1; }
        sleep 0.05
    done
    estado=$(cat "$pasta/estado")
    [ "$estado" = 0 ] || { echo "exit status $estado: $1"; exit 1; }
    echo "$1: exit status 0"
}

# Plays a table of steps, one a line: the text to wait for on screen, how
# many lines must hold it, the text to type then, and the keys to press
# after it (tmux names: Enter, C-d), the fields separated by " ~ ", which
# no text of the game holds, and "-" for a field left empty.
jogar() {
    local linha texto vezes teclar teclas
    while IFS= read -r linha; do
        [ -n "$linha" ] || continue
        texto=${linha%% ~ *}
        linha=${linha#* ~ }
        vezes=${linha%% ~ *}
        linha=${linha#* ~ }
        teclar=${linha%% ~ *}
        teclas=${linha#* ~ }
        [ "$teclar" != - ] || teclar=
        [ "$teclas" != - ] || teclas=
        esperar "$texto" "$vezes"
        [ -z "$teclar" ] || t send-keys -t 0 -l "$teclar"
        for tecla in $teclas; do
            t send-keys -t 0 "$tecla"
        done
    done
}

MENU='****** Jogo da Brelvina ******'
MOVIMENTO="Movimento (formato: 'right #' ou 'left #'):"

iniciar
jogar <<EOF2
$MENU ~ 1 ~ 3 ~ Enter
Os niveis foram lidos e configurados corretamente a partir de 'brelvina.cfg'. ~ 1 ~ - ~ -
$MENU ~ 2 ~ 4 ~ Enter
Nivel 1: E.T..S.M ~ 1 ~ - ~ -
$MOVIMENTO ~ 1 ~ right 2 ~ Enter
Voce encontrou um tesouro! ~ 1 ~ - ~ -
$MOVIMENTO ~ 2 ~ right 3 ~ Enter
Voce entrou no nivel 2! ~ 1 ~ - ~ -
Nivel 2: .M.S..T.G ~ 1 ~ right 3 ~ Enter
Voce encontrou um tesouro! ~ 2 ~ - ~ -
Posicao: 6 | Tesouros: 2/2 ~ 1 ~ right 2 ~ Enter
Parabens! Voce conseguiu completar o jogo com todos os tesouros. ~ 1 ~ - ~ -
$MENU ~ 3 ~ 9 ~ Enter
Saindo do jogo. ~ 1 ~ - ~ -
EOF2
esperar_fim "played to a win"

# "ri" and Ctrl-D: the word is answered as an option off the menu (tmux
# drops the accented bytes, so the rest of the line is looked for); the
# menu comes back, and a second Ctrl-D ends the game.
iniciar
jogar <<EOF2
$MENU ~ 1 ~ ri ~ C-d C-d
Tente novamente. ~ 1 ~ - ~ -
$MENU ~ 2 ~ - ~ -
EOF2
esperar_fim "ri and two Ctrl-Ds at the menu"

# The same in a game: "righ" and two Ctrl-Ds end it at once.
iniciar
jogar <<EOF2
$MENU ~ 1 ~ 3 ~ Enter
$MENU ~ 2 ~ 4 ~ Enter
$MOVIMENTO ~ 1 ~ righ ~ C-d C-d
EOF2
esperar_fim "righ and two Ctrl-Ds in a game"

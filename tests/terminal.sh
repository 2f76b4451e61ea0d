#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Sessions in a real terminal: tmux runs the game on the sample level file,
# keys are typed as a player types them, and every step waits on what the
# screen shows (with a time limit), never on a fixed pause.  One session is
# played to a win; two more end with Ctrl-D after a word, at the menu and in
# a game, where a second Ctrl-D must be the last the game asks for.
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa tmux
jogo=$1
amostra=$2
pasta=$(mktemp -d)
socket=brelvina-teste-$$
t() { tmux -L "$socket" -f /dev/null "$@"; }
terminar() {
    t kill-server 2>/dev/null || true
    rm -rf "$pasta"
}
trap terminar EXIT

cp "$amostra" "$pasta/brelvina.cfg"
# The shell around the game keeps its exit status in a file once it ends,
# and the pane stays on screen after that, to be read.
iniciar() {
    t kill-server 2>/dev/null || true
    rm -f "$pasta/estado"
    printf -v comando '%q; echo $? >estado' "$jogo"
    t new-session -d -x 100 -y 40 -c "$pasta" "$comando" \; set-option -g remain-on-exit on
}

ecra() { t capture-pane -p -S - -t 0; }

# Waits until the screen, history included, holds N lines with the text.
esperar() {
    local texto=$1 vezes=$2 limite=$((SECONDS + 15))
    until [ "$(ecra | grep -c -F -- "$texto")" -ge "$vezes" ]; do
        if [ "$SECONDS" -ge "$limite" ]; then
            echo "timed out waiting for $vezes x '$texto'; the screen holds:"
            ecra
            exit 1
        fi
        sleep 0.05
    done
}

teclar() { t send-keys -t 0 -l "$1" && t send-keys -t 0 Enter; }

# Waits for the game to end; fails unless its exit status is 0.
esperar_fim() {
    local limite=$((SECONDS + 15)) estado
    until [ -s "$pasta/estado" ]; do
        [ "$SECONDS" -lt "$limite" ] || { echo "the game did not end after $1"; ecra; exit 1; }
        sleep 0.05
    done
    estado=$(cat "$pasta/estado")
    [ "$estado" = 0 ] || { echo "exit status $estado after $1"; exit 1; }
}

MENU='****** Jogo da Brelvina ******'
MOVIMENTO="Movimento (formato: 'right #' ou 'left #'):"

iniciar
esperar "$MENU" 1
teclar 3
esperar "Os niveis foram lidos e configurados corretamente a partir de 'brelvina.cfg'." 1
esperar "$MENU" 2
teclar 4
esperar "Nivel 1: E.T..S.M" 1
esperar "$MOVIMENTO" 1
teclar "right 2"
esperar "Voce encontrou um tesouro!" 1
esperar "$MOVIMENTO" 2
teclar "right 3"
esperar "Voce entrou no nivel 2!" 1
esperar "Nivel 2: .M.S..T.G" 1
teclar "right 3"
esperar "Voce encontrou um tesouro!" 2
esperar "Posicao: 6 | Tesouros: 2/2" 1
teclar "right 2"
esperar "Parabens! Voce conseguiu completar o jogo com todos os tesouros." 1
esperar "$MENU" 3
teclar 9
esperar "Saindo do jogo." 1
esperar_fim "option 9"
echo "played to a win in tmux; exit status 0"

# "ri" and Ctrl-D: the word is answered as an option off the menu (tmux
# drops the accented bytes, so the rest of the line is looked for); the
# menu comes back, and a second Ctrl-D ends the game.
iniciar
esperar "$MENU" 1
t send-keys -t 0 -l ri
t send-keys -t 0 C-d
t send-keys -t 0 C-d
esperar "Tente novamente." 1
esperar "$MENU" 2
esperar_fim "ri and two Ctrl-Ds at the menu"
echo "ri and two Ctrl-Ds at the menu: the menu once more, exit status 0"

# The same in a game: "righ" and two Ctrl-Ds end it at once.
iniciar
esperar "$MENU" 1
teclar 3
esperar "$MENU" 2
teclar 4
esperar "$MOVIMENTO" 1
t send-keys -t 0 -l righ
t send-keys -t 0 C-d
t send-keys -t 0 C-d
esperar_fim "righ and two Ctrl-Ds in a game"
echo "righ and two Ctrl-Ds in a game: exit status 0"

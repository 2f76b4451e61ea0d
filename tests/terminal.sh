#!/usr/bin/env bash
# A short session in a real terminal: tmux runs the game on the sample level
# file, keys are typed as a player types them, and every step waits on what
# the screen shows (with a time limit), never on a fixed pause.
set -euo pipefail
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
printf -v comando '%q; echo $? >estado' "$jogo"
t new-session -d -x 100 -y 40 -c "$pasta" "$comando" \; set-option -g remain-on-exit on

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

MENU='****** Jogo da Brelvina ******'
MOVIMENTO="Movimento (formato: 'right #' ou 'left #'):"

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

limite=$((SECONDS + 15))
until [ -s "$pasta/estado" ]; do
    [ "$SECONDS" -lt "$limite" ] || { echo "the game did not end after option 9"; exit 1; }
    sleep 0.05
done
estado=$(cat "$pasta/estado")
[ "$estado" = 0 ] || { echo "exit status $estado"; exit 1; }
echo "played to a win in tmux; exit status 0"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Benchmark of Jogo da Brelvina on long scripted sessions.
#
#   bash bench/bench.sh [TURNS]
#
# Builds the game twice in a scratch folder, with the default compiler and
# libstdc++ and with clang++ and libc++ (the library of macOS and FreeBSD),
# writes a level file and scripted sessions there, and prints the figures
# of each build; it never fails on a slow machine.  The sessions:
#   game:  one game of about TURNS turns (default 1,000,000) that ends in a
#          win, mixing ordinary moves, refused moves, invalid words, stairs
#          crossings, revisited treasure rooms and goal reminders;
#   menu:  TURNS menu options, alternating the score notice and an option
#          off the menu.
# Write calls are counted by strace; instructions by callgrind on
# 50,000-turn sessions (repeatable on a busy machine) less a session that
# only leaves; heap allocations by memcheck at 1,000 and 10,000 turns.
# Where the web build's tools are at hand (see cmake/Web.cmake), it builds
# that too, and prints the time per turn of the module under Node against
# the native game on the same game session, and, in each of Chromium,
# Firefox and WebKit at hand, what the page a player opens costs
# (web/testes/medir.mjs): for pasted sessions of 10,000 and 100,000 turns
# and the game session above, its output in MB/s beside the native game's,
# the module's under Node and xterm.js's own, given the same text in one
# write and in the page's pieces, and the longest wait of a timer, and its
# pace as a share of xterm.js's in each, all medians of three rounds; in
# Chromium also the longest tasks, its task time idle at a prompt over 10 s,
# its JavaScript heap before and after, and where the last session's time
# goes (a profile, in the page and in xterm.js alone).
set -euo pipefail
fontes=$(cd "$(dirname "$0")/.." && pwd)
turnos=${1:-1000000}

# Every tool the figures need, found on the PATH, with the Debian package
# that has it; a missing one is named before anything is built.  GNU time
# is the program, not the shell's keyword of the same name.
faltam=()
for par in time:time strace:strace valgrind:valgrind cmake:cmake awk:mawk; do
    type -P "${par%%:*}" >/dev/null || faltam+=("${par%%:*} (Debian package ${par#*:})")
done
if [ "${#faltam[@]}" -gt 0 ]; then
    printf 'bench.sh needs: %s\n' "${faltam[*]}" >&2
    exit 1
fi
tempo=$(type -P time)

# Both builds go into the scratch folder, never into the sources.
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

# Configures and builds into $pasta/NAME; says so, with the end of its log,
# when it fails.  The rest of the arguments go to the configure.
construir() { # name configure-arguments...
    local nome=$1
    shift
    if ! { cmake -S "$fontes" -B "$pasta/$nome" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        "$@" && cmake --build "$pasta/$nome" --target "${alvo:-brelvina}"; } >"$pasta/$nome.log" 2>&1; then
        echo "the $nome build failed; the end of its log:" >&2
        tail -n 15 "$pasta/$nome.log" >&2
        return 1
    fi
}

construir libstdcxx || exit 1
libstdcxx=$pasta/libstdcxx/brelvina
libcxx=
if ! type -P clang++ >/dev/null; then
    echo "clang++ not found: no libc++ figures"
elif construir libcxx -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++; then
    libcxx=$pasta/libcxx/brelvina
fi
cd "$pasta"

# Level 1: E..T..S..G   level 2: ..S..T..M.
printf 'E..T..S..G\n..S..T..M.\n' >brelvina.cfg

# A game of about $1 turns: collect the first treasure, go round a block of
# seven turns that ends where it began, then collect the second and win.
sessao_jogo() {
    awk -v turnos="$1" 'BEGIN {
        printf "3\n4\nright 3\n"
        for (i = 0; i < (turnos - 5) / 7; i++)
            printf "right 6\nright 5\nup 1\nleft 6\nright 3\nright 0\nleft 3\n"
        printf "right 3\nright 3\nleft 3\nright 3\n9\n"
    }'
}

sessao_menu() {
    awk -v opcoes="$1" 'BEGIN {
        for (i = 0; i < opcoes; i++)
            printf (i % 2 ? "7\n" : "5\n")
        printf "9\n"
    }'
}

# Turns a session really holds: one per move line.
contar_turnos() { grep -c -E '^(right|left|up) ' "$1"; }

medir() { # name session-file units unit-name
    local nome=$1 sessao=$2 unidades=$3 unidade=$4
    local inicio fim segundos bytes rss
    inicio=$(date +%s.%N)
    "$jogo" <"$sessao" >/dev/null
    fim=$(date +%s.%N)
    segundos=$(awk -v a="$inicio" -v b="$fim" 'BEGIN { print b - a }')
    bytes=$("$jogo" <"$sessao" | wc -c)
    rss=$("$tempo" -f %M "$jogo" <"$sessao" 2>&1 >/dev/null | tail -n 1)
    awk -v nome="$nome" -v n="$unidades" -v u="$unidade" -v s="$segundos" -v b="$bytes" \
        -v rss="$rss" 'BEGIN {
        printf "%-5s %9d %-7s %8.3f s %12.0f %s/s %8.1f MB/s out  peak RSS %6d KiB\n",
            nome, n, u, s, n / s, u, b / s / 1e6, rss }'
}

instrucoes() { # session-file
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$jogo" <"$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

alocacoes() { # session-file
    valgrind --tool=memcheck "$jogo" <"$1" 2>&1 >/dev/null |
        sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p'
}

escritas() { # session-file: write calls (write and writev), and bytes per call
    strace -f -c -e trace=write,writev -o contagem.txt "$jogo" <"$1" >/dev/null
    local chamadas bytes
    chamadas=$(awk '$NF == "write" || $NF == "writev" { n += $4 } END { print n + 0 }' contagem.txt)
    bytes=$("$jogo" <"$1" | wc -c)
    if [ "$chamadas" -eq 0 ]; then
        printf 'no write calls counted (%s bytes out)' "$bytes"
        return
    fi
    printf '%s write calls, %s bytes per call' "$chamadas" $((bytes / chamadas))
}

sessao_jogo "$turnos" >jogo.txt
sessao_menu "$turnos" >menu.txt
printf '9\n' >sair.txt
sessao_jogo 50000 >jogo50k.txt
sessao_menu 50000 >menu50k.txt
sessao_jogo 1000 >jogo1k.txt
sessao_jogo 10000 >jogo10k.txt
sessao_jogo 100000 >jogo100k.txt
echo "Jogo da Brelvina benchmark, $(date -u +%Y-%m-%d), $(nproc) cores"

medir_build() { # name executable
    jogo=$2
    echo
    echo "== $1 =="
    medir jogo jogo.txt "$(contar_turnos jogo.txt)" turns
    medir menu menu.txt "$turnos" options
    echo "game, $(contar_turnos jogo.txt) turns: $(escritas jogo.txt)"
    echo "menu, $turnos options: $(escritas menu.txt)"
    local base n
    base=$(instrucoes sair.txt)
    n=$(contar_turnos jogo50k.txt)
    printf 'instructions per turn (callgrind, %d turns):   %d\n' "$n" \
        $((($(instrucoes jogo50k.txt) - base) / n))
    printf 'instructions per option (callgrind, 50000 options): %d\n' \
        $((($(instrucoes menu50k.txt) - base) / 50000))
    printf 'heap allocations: %s at %d turns, %s at %d turns\n' \
        "$(alocacoes jogo1k.txt)" "$(contar_turnos jogo1k.txt)" \
        "$(alocacoes jogo10k.txt)" "$(contar_turnos jogo10k.txt)"
    # perf stat, where it is installed and this machine counts instructions
    # at all; Debian's perf is a wrapper that needs the running kernel's
    # own perf, and says so
    local relato contadas
    if ! command -v perf >/dev/null; then
        echo "perf stat: not run: perf not found (Debian package linux-perf)"
        return
    fi
    relato=$(perf stat -x, -e instructions "$jogo" <jogo.txt 2>&1 >/dev/null || true)
    contadas=$(awk -F, '/instructions/ && $1 ~ /^[0-9]+$/ { print $1 }' <<<"$relato")
    if [ -n "$contadas" ]; then
        printf 'perf stat: %d instructions per turn\n' $((contadas / $(contar_turnos jogo.txt)))
    elif grep -q -i "not supported\|not counted" <<<"$relato"; then
        echo "perf stat: instructions not counted on this machine"
    else
        echo "perf stat: not run: $(head -n 1 <<<"$relato")"
    fi
}

medir_build "libstdc++ (g++)" "$libstdcxx"
if [ -n "$libcxx" ]; then
    medir_build "libc++ (clang++ -stdlib=libc++)" "$libcxx"
fi

# The web build: the module under Node, and the page in the browsers.
segundos_de() { # command... <session: the seconds it takes
    local inicio fim
    inicio=$(date +%s.%N)
    "$@" >/dev/null
    fim=$(date +%s.%N)
    awk -v a="$inicio" -v b="$fim" 'BEGIN { print b - a }'
}
if ! type -P wasm-opt node npm >/dev/null; then
    echo
    echo "wasm-opt, node or npm not found: no web figures"
elif alvo=brelvina_web construir web -DBRELVINA_WEB=ON; then
    echo
    echo "== web (WebAssembly) =="
    # the whole run, and a turn's share of it once a run that only leaves
    # (Node's start, the module's compiling) is taken away
    n=$(contar_turnos jogo.txt)
    nativo=$(segundos_de "$libstdcxx" <jogo.txt)
    nativo0=$(segundos_de "$libstdcxx" <sair.txt)
    modulo=$(segundos_de "$pasta/web/brelvina-wasi" <jogo.txt)
    modulo0=$(segundos_de "$pasta/web/brelvina-wasi" <sair.txt)
    awk -v n="$n" -v a="$nativo" -v a0="$nativo0" -v b="$modulo" -v b0="$modulo0" 'BEGIN {
        printf "game, %d turns: native %.3f s, module under Node %.3f s: %.1f times\n", n, a, b, b / a
        printf "a turn, less a run that only leaves: native %.0f ns, under Node %.0f ns: %.1f times\n",
            (a - a0) / n * 1e9, (b - b0) / n * 1e9, (b - b0) / (a - a0) }'
    # the page in each browser at hand; medir.mjs names a missing one and its package
    for navegador in chromium firefox webkit; do
        echo "-- the page in $navegador"
        node "$fontes/web/testes/medir.mjs" "$navegador" "$pasta/web/brelvina.html" \
            "$pasta/web/npm/node_modules" "$libstdcxx" "$pasta/web/brelvina-wasi" \
            "$pasta/brelvina.cfg" jogo10k.txt jogo100k.txt jogo.txt || true
    done
fi

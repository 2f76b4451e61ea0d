#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# A plain configure and build on a system other than Linux, stood in for
# here by CMAKE_SYSTEM_NAME with the host's compiler: on FreeBSD and on
# Darwin (macOS) the configure leaves the tests out, saying so in one line,
# warns of nothing, and the game builds and plays.  Darwin's link takes
# none of ld64's flags here (darwin_com_ld_gnu.cmake).  GoogleTest is installed
# where CI runs this, as it often is with Homebrew or pkg.
#
#   outros_sistemas.sh SOURCES COMPILER
set -euo pipefail
fontes=$1 compilador=$2
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

for sistema in FreeBSD Darwin; do
    regras=()
    [ "$sistema" = Darwin ] &&
        regras=(-DCMAKE_USER_MAKE_RULES_OVERRIDE="$(dirname "$0")/darwin_com_ld_gnu.cmake")
    cmake -S "$fontes" -B "$pasta/$sistema" -DCMAKE_SYSTEM_NAME="$sistema" \
        -DCMAKE_CXX_COMPILER="$compilador" "${regras[@]}" >"$pasta/$sistema.txt" 2>&1 ||
        { echo "the configure for $sistema failed:"; cat "$pasta/$sistema.txt"; exit 1; }
    [ "$(grep -c -F "The tests need Linux" "$pasta/$sistema.txt")" = 1 ] ||
        { echo "no one line on $sistema that the tests are left out:"; cat "$pasta/$sistema.txt"; exit 1; }
    if grep -q "CMake Warning" "$pasta/$sistema.txt"; then
        echo "the configure for $sistema warns:"
        cat "$pasta/$sistema.txt"
        exit 1
    fi
    cmake --build "$pasta/$sistema" --parallel >"$pasta/$sistema-build.txt" 2>&1 ||
        { echo "the build for $sistema failed:"; tail -n 20 "$pasta/$sistema-build.txt"; exit 1; }
    printf '9\n' | "$pasta/$sistema/brelvina" | grep -q -x -F "> Saindo do jogo." ||
        { echo "the game built as for $sistema does not play"; exit 1; }
    echo "$sistema: configured, built and played; the tests left out in one line"
done

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Every preset builds with Ninja as with make: a build made with Ninja
# builds the game and the sub-build of the fuzzer beside it, whose target
# is named to cmake --build as make is given it.
#
#   ninja.sh SOURCES
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa ninja clang++
fontes=$1
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

cmake -S "$fontes" -B "$pasta/build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF \
    -DBRELVINA_WERROR=ON -DBRELVINA_COM_FUZZER=ON >"$pasta/configurar.txt" 2>&1 ||
    { echo "the configure with Ninja failed:"; cat "$pasta/configurar.txt"; exit 1; }
cmake --build "$pasta/build" >"$pasta/construir.txt" 2>&1 ||
    { echo "the build with Ninja failed:"; tail -n 20 "$pasta/construir.txt"; exit 1; }
for feito in brelvina fuzzer/fuzz/brelvina_fuzz; do
    [ -x "$pasta/build/$feito" ] || { echo "the build with Ninja made no $feito"; exit 1; }
done
printf '9\n' | "$pasta/build/brelvina" | grep -q -x -F "> Saindo do jogo." ||
    { echo "the game built with Ninja does not play"; exit 1; }
echo "built with Ninja: the game and the fuzzer's sub-build"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# A packager's build: a plain configure and build of the sources on a
# machine without GoogleTest (hidden from CMake here) builds and installs the
# game, and says that the tests that need GoogleTest are off.
set -euo pipefail
fontes=$1
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

cmake -S "$fontes" -B "$pasta/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$pasta/configurar.txt"
grep -q "GoogleTest not found" "$pasta/configurar.txt" ||
    { echo "no message that the GoogleTest tests are off:"; cat "$pasta/configurar.txt"; exit 1; }
cmake --build "$pasta/build" --target brelvina >/dev/null
cmake --install "$pasta/build" --prefix "$pasta/prefixo" >/dev/null
printf '9\n' | "$pasta/prefixo/bin/brelvina" | grep -q -x -F "> Saindo do jogo." ||
    { echo "the game built without GoogleTest does not run"; exit 1; }
echo "built, installed and ran without GoogleTest"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# A preset whose compiler the machine lacks stops at its configure, in one
# sentence that names the Debian package: clang for testes, MinGW-w64 for
# windows, and for web each tool it lacks, binaryen's wasm-opt and Node.js
# among them.  The machine is stood in for by a PATH that holds only what the
# rest of the configure needs, and CMake's own system folders left out.
#
#   sem_ferramentas.sh SOURCES
set -euo pipefail
fontes=$1
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

mkdir "$pasta/bin"
for ferramenta in cmake make g++ gcc cc as ld; do
    caminho=$(type -P "$ferramenta") || continue
    ln -s "$caminho" "$pasta/bin/$ferramenta"
done
cd "$fontes"
for par in "testes:This build needs clang++ (Debian package clang)" \
    "windows:The Windows build needs MinGW-w64 (Debian package g++-mingw-w64-x86-64-posix)" \
    "web:wasm-opt (Debian package binaryen), node (Debian package nodejs), npm (Debian package npm)"; do
    preset=${par%%:*} frase=${par#*:}
    if env PATH="$pasta/bin" cmake --preset "$preset" -B "$pasta/$preset" \
        -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$pasta/$preset.txt" 2>&1; then
        echo "the $preset preset configured without its tools:"
        cat "$pasta/$preset.txt"
        exit 1
    fi
    # CMake wraps the message; joined again, it must be there once, and
    # CMake's own complaint about the compiler must not follow it.
    junto=$(tr '\n' ' ' <"$pasta/$preset.txt" | tr -s ' ')
    if [ "$(grep -o -F "$frase" <<<"$junto" | wc -l)" != 1 ] ||
        grep -q -i "could not find\|could be found\|unable to find" "$pasta/$preset.txt"; then
        echo "the $preset preset did not stop with one sentence naming its package:"
        cat "$pasta/$preset.txt"
        exit 1
    fi
    echo "$preset, its tools missing: $frase"
done

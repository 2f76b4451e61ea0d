#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# A preset whose compiler the machine lacks stops at its configure, in one
# sentence that names the Debian package: clang for testes, MinGW-w64 for
# windows, and for web each tool it lacks, binaryen's wasm-opt and Node.js
# among them; lancamento, which needs all three downloads' tools, names
# everything it lacks in the one run; each, with the line that installs it.
# The machine is stood in for by a PATH that holds only what the
# rest of the configure needs, and CMake's own system folders left out.
#
#   sem_ferramentas.sh SOURCES
set -euo pipefail
fontes=$1
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

mkdir "$pasta/bin"
for ferramenta in cmake make g++ gcc cc as ld gzip; do
    caminho=$(type -P "$ferramenta") || continue
    ln -s "$caminho" "$pasta/bin/$ferramenta"
done
cd "$fontes"
# A preset, then each sentence its configure must say, split by "|".
for par in "testes:This build needs clang++ (Debian package clang)|apt-get install --no-install-recommends clang" \
    "windows:The Windows build needs MinGW-w64 (Debian package g++-mingw-w64-x86-64-posix)" \
    "web:wasm-opt (Debian package binaryen), wasm-as (Debian package binaryen), node (Debian package nodejs), npm (Debian package npm)" \
    "lancamento:Packaging needs file (Debian package file)|The Windows build needs MinGW-w64|wasm-opt (Debian package binaryen)|apt-get install --no-install-recommends file dpkg-dev g++-mingw-w64-x86-64-posix"; do
    preset=${par%%:*}
    IFS='|' read -r -a frases <<<"${par#*:}"
    if env PATH="$pasta/bin" cmake --preset "$preset" -B "$pasta/$preset" \
        -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$pasta/$preset.txt" 2>&1; then
        echo "the $preset preset configured without its tools:"
        cat "$pasta/$preset.txt"
        exit 1
    fi
    # CMake wraps the message; joined again, each sentence must be there
    # once, in the one run, and CMake's own complaint about the compiler
    # must not follow it.
    junto=$(tr '\n' ' ' <"$pasta/$preset.txt" | tr -s ' ')
    for frase in "${frases[@]}"; do
        if [ "$(grep -o -F "$frase" <<<"$junto" | wc -l)" != 1 ] ||
            grep -q -i "could not find\|could be found\|unable to find\|CMAKE_MAKE_PROGRAM" \
                "$pasta/$preset.txt"; then
            echo "the $preset preset did not stop naming all it lacks, once each:"
            cat "$pasta/$preset.txt"
            exit 1
        fi
        echo "$preset, its tools missing: $frase"
    done
done

# The guide's own cross-build, with the toolchain file alone: one sentence,
# the line that installs what it lacks, and no complaint of CMake's about a
# build tool after it.
frase="The Windows build needs MinGW-w64 (Debian package g++-mingw-w64-x86-64-posix)"
linha="apt-get install --no-install-recommends g++-mingw-w64-x86-64-posix"
if env PATH="$pasta/bin" cmake -S . -B "$pasta/mingw" --toolchain cmake/mingw-w64.cmake \
    -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$pasta/mingw.txt" 2>&1 ||
    [ "$(tr '\n' ' ' <"$pasta/mingw.txt" | tr -s ' ' | grep -o -F "$frase" | wc -l)" != 1 ] ||
    ! grep -q -F "$linha" "$pasta/mingw.txt" ||
    grep -q "CMAKE_MAKE_PROGRAM" "$pasta/mingw.txt"; then
    echo "the MinGW-w64 toolchain did not stop with its one sentence:"
    cat "$pasta/mingw.txt"
    exit 1
fi
echo "the MinGW-w64 toolchain, its compiler missing: $frase"

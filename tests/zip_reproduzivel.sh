#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Windows zip is reproducible: cross-built twice, in two folders, without
# SOURCE_DATE_EPOCH (the packaging takes the last commit's time), it has the
# same bytes.
#
#   zip_reproduzivel.sh SOURCES
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa cmake cpack x86_64-w64-mingw32-objdump
fontes=$1
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

cd "$fontes"
unset SOURCE_DATE_EPOCH
for vez in um dois; do
    cmake -S . -B "$pasta/$vez" --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF -DBRELVINA_PACOTE=ON >/dev/null
    cmake --build "$pasta/$vez" --parallel >/dev/null
    (cd "$pasta/$vez" && cpack -G ZIP >/dev/null)
done
zip=$(cd "$pasta/um" && ls brelvina-*-win64.zip)
cmp "$pasta/um/$zip" "$pasta/dois/$zip" ||
    { echo "two builds in two folders gave different zips"; exit 1; }
echo "$zip: built twice, in two folders, to the same bytes"

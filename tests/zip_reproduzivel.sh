#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Windows zip is reproducible: cross-built twice, in two folders, without
# SOURCE_DATE_EPOCH (the packaging takes the last commit's time), it has the
# same bytes.  Run as root, it is built a third time by another user (nobody),
# from a copy of the sources, with SOURCE_DATE_EPOCH set to that commit's
# time: the zip stores no user or group, so the bytes are the same again.
#
#   zip_reproduzivel.sh SOURCES
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa cmake cpack x86_64-w64-mingw32-objdump
fontes=$1
pasta=$(mktemp -d)
outro=""
trap 'rm -rf "$pasta" $outro' EXIT

# Builds the zip from the sources in the working directory into folder $1.
construir() {
    cmake -S . -B "$1" --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF -DBRELVINA_PACOTE=ON >/dev/null
    cmake --build "$1" --parallel >/dev/null
    (cd "$1" && cpack -G ZIP >/dev/null)
}

cd "$fontes"
unset SOURCE_DATE_EPOCH
for vez in um dois; do
    construir "$pasta/$vez"
done
zip=$(cd "$pasta/um" && ls brelvina-*-win64.zip)
cmp "$pasta/um/$zip" "$pasta/dois/$zip" ||
    { echo "two builds in two folders gave different zips"; exit 1; }
echo "$zip: built twice, in two folders, to the same bytes"

[ "$(id -u)" = 0 ] || exit 0
precisa setpriv git
# nobody must reach the copy, so it is made outside this test's own folders
outro=$(mktemp -d /tmp/brelvina-zip-XXXXXX)
chmod 755 "$outro"
mkdir "$outro/fontes" "$outro/casa" "$outro/tmp"
tar -C "$fontes" --exclude='./build*' -cf - . | tar -C "$outro/fontes" -xf -
chown -R nobody: "$outro"
epoca=$(git -C "$fontes" log -1 --format=%ct)
(cd "$outro/fontes" &&
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
        env HOME="$outro/casa" TMPDIR="$outro/tmp" SOURCE_DATE_EPOCH="$epoca" \
        bash -c "$(declare -f construir); construir '$outro/tres'")
cmp "$pasta/um/$zip" "$outro/tres/$zip" ||
    { echo "a build by another user gave a different zip"; exit 1; }
echo "$zip: built by root and by nobody to the same bytes"

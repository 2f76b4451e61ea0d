#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Every download in one step: the lancamento preset's configure, build and
# package, made twice in two folders without SOURCE_DATE_EPOCH, the second
# at umask 0077, each give a folder lancamento/ with the Debian package, the
# Windows zip, brelvina.html and a SHA256SUMS that sha256sum -c finds true,
# and the two folders have the same bytes, and the same modes: the
# project's, not the builder's umask.
#
#   lancamento.sh SOURCES
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa cmake cpack sha256sum x86_64-w64-mingw32-objdump wasm-opt npm dpkg-shlibdeps file
fontes=$1
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

cd "$fontes"
unset SOURCE_DATE_EPOCH
for par in um:0022 dois:0077; do
    vez=${par%:*}
    (
        umask "${par#*:}"
        cmake --preset lancamento -B "$pasta/$vez" >/dev/null
        cmake --build "$pasta/$vez" --parallel >/dev/null
        cd "$pasta/$vez" && cpack -G DEB >/dev/null
        cd lancamento && sha256sum --check --quiet SHA256SUMS
    )
done
ls "$pasta/um/lancamento"
diff -r "$pasta/um/lancamento" "$pasta/dois/lancamento" ||
    { echo "two runs in two folders, at umasks 0022 and 0077, gave different downloads"; exit 1; }
modos() { (cd "$1" && stat -c '%A %n' . *); }
modos "$pasta/um/lancamento"
diff <(modos "$pasta/um/lancamento") <(modos "$pasta/dois/lancamento") ||
    { echo "the downloads' modes follow the builder's umask"; exit 1; }
echo "the downloads, made twice in two folders at two umasks, have the same bytes and modes"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Once the Windows tests are done: ends the wine server of their prefix, and
# removes the folder it kept its socket in.  Debian's wine makes that folder
# under TMPDIR, or /tmp without it, and names it in the prefix's file
# "wineserver"; the tests run wine without TMPDIR (wine 10 aborts when it is
# set), so the folder is in /tmp, and nothing of it may stay there.
#
#   limpar_wine.sh WINEPREFIX
set -euo pipefail
export WINEPREFIX=$1
unset TMPDIR # wineserver too aborts with it
if command -v wineserver >/dev/null; then
    wineserver -k 2>/dev/null || true # no server left is fine
    wineserver -w
fi
[ -f "$WINEPREFIX/wineserver" ] || exit 0
nome=$(cat "$WINEPREFIX/wineserver")
if ! [[ $nome =~ ^wine-[A-Za-z0-9]+$ ]]; then
    echo "the prefix names an unexpected server folder: $nome"
    exit 1
fi
rm -rf "/tmp/$nome"
[ ! -e "/tmp/$nome" ] || { echo "/tmp/$nome is still there"; exit 1; }
echo "wine's server ended, and /tmp/$nome removed"

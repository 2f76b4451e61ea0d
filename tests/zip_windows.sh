#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The download for Windows players: the zip holds the game, the sample level
# file, the licence and a LEIA-ME with CR LF line ends; the game imports
# nothing but Windows' own system DLLs; and, unpacked into a fresh folder,
# it plays the sample game (doc/partida.md) there under wine, on that folder's
# level file, with CR LF line ends.
#
#   zip_windows.sh ZIP SAMPLE WINEPREFIX
#
# wine runs without TMPDIR, which wine 10 cannot take.
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa wine x86_64-w64-mingw32-objdump
zip=$1 amostra=$2
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d

(cd "$pasta" && cmake -E tar xf "$zip")
dentro=$pasta/$(basename "$zip" .zip)
for ficheiro in brelvina.exe brelvina.cfg LICENSE LEIA-ME.txt; do
    [ -f "$dentro/$ficheiro" ] || { echo "the zip lacks $ficheiro"; exit 1; }
done
[ "$(find "$pasta" -type f | wc -l)" = 4 ] || { echo "the zip holds more:"; find "$pasta"; exit 1; }
if grep -q -v $'\r$' "$dentro/LEIA-ME.txt"; then
    echo "LEIA-ME.txt has a line that does not end in CR LF"
    exit 1
fi

# Windows' own DLLs; anything else would have to travel with the game.
dlls=$(x86_64-w64-mingw32-objdump -p "$dentro/brelvina.exe" | sed -n 's/^\tDLL Name: //p')
[ -n "$dlls" ] || { echo "no imports read from brelvina.exe"; exit 1; }
while read -r dll; do
    case "${dll,,}" in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | user32.dll | advapi32.dll | ntdll.dll | \
        ws2_32.dll | api-ms-win-*.dll) ;;
    *) echo "brelvina.exe imports $dll, which is not Windows' own"; exit 1 ;;
    esac
done <<<"$dlls"
echo "imports: $(tr '\n' ' ' <<<"$dlls")"

bash "$(dirname "$0")/amostra.sh" --crlf "$amostra" "$dentro" env -u TMPDIR wine \
    "$dentro/brelvina.exe"

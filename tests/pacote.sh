#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Debian package: built from a fresh release build (preset "pacote"),
# listed, unpacked into a scratch root (never installed on this machine),
# played there on a short session, and checked by lintian, which may find
# nothing worse than an informational tag.
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa cpack dpkg-deb dpkg-shlibdeps gzip lintian
fontes=$1
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

cd "$fontes"
cmake --preset pacote -B "$pasta/build" >/dev/null
cmake --build "$pasta/build" >/dev/null
(cd "$pasta/build" && cpack -G DEB >/dev/null)
pacote=$(ls "$pasta"/build/brelvina_*_*.deb)
echo "package: $(basename "$pacote")"

conteudo=$(dpkg-deb -c "$pacote" | awk '{ print $NF }')
for ficheiro in ./usr/games/brelvina ./usr/share/man/man6/brelvina.6.gz \
    ./usr/share/doc/brelvina/copyright ./usr/share/doc/brelvina/changelog.gz; do
    grep -q -x -F "$ficheiro" <<<"$conteudo" || { echo "the package lacks $ficheiro"; exit 1; }
done
[ "$(dpkg-deb -f "$pacote" Section)" = games ] || { echo "not in section games"; exit 1; }

dpkg -x "$pacote" "$pasta/raiz"
printf '1 ETG 2 . 4 right 1 right 1 9\n' | "$pasta/raiz/usr/games/brelvina" >"$pasta/saida"
grep -q -F "Parabens! Voce conseguiu completar o jogo com todos os tesouros." "$pasta/saida" ||
    { echo "the unpacked game does not play:"; cat "$pasta/saida"; exit 1; }
zcat "$pasta/raiz/usr/share/man/man6/brelvina.6.gz" | grep -q '^\.TH BRELVINA 6' ||
    { echo "the packaged manual page is not the game's"; exit 1; }

relatorio=$(lintian --display-info "$pacote" 2>&1 | grep -v 'running with root privileges' || true)
echo "$relatorio"
if grep -q -E '^[EW]:' <<<"$relatorio"; then
    echo "lintian reports errors or warnings"
    exit 1
fi
echo "built, listed, unpacked and played; lintian: no errors or warnings"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Debian package: built twice from fresh release builds (preset
# "pacote") in two folders, as the guide types it, without SOURCE_DATE_EPOCH
# (the packaging takes the last commit's time), the first at umask 0022 and
# the second at a Debian 13 login's 0002, to the same bytes; the second is
# listed, unpacked into a scratch root (never installed on this machine),
# played there on a short session, and checked by lintian, which may find
# nothing worse than an informational tag.
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa cpack dpkg-deb dpkg-shlibdeps gzip lintian
fontes=$1
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
export TMPDIR=$pasta # lintian's own scratch files go with the rest

cd "$fontes"
unset SOURCE_DATE_EPOCH
for par in um:0022 dois:0002; do
    vez=${par%:*}
    (
        umask "${par#*:}"
        cmake --preset pacote -B "$pasta/$vez" >/dev/null
        cmake --build "$pasta/$vez" >/dev/null
        cd "$pasta/$vez" && cpack -G DEB >/dev/null
    )
done
pacote=$(ls "$pasta"/dois/brelvina_*_*.deb)
echo "package: $(basename "$pacote")"
cmp "$pasta/um/$(basename "$pacote")" "$pacote" ||
    { echo "two builds in two folders, at umasks 0022 and 0002, gave different packages"; exit 1; }

conteudo=$(dpkg-deb -c "$pacote" | awk '{ print $NF }')
for ficheiro in ./usr/games/brelvina ./usr/share/man/man6/brelvina.6.gz \
    ./usr/share/doc/brelvina/copyright ./usr/share/doc/brelvina/changelog.gz \
    ./usr/share/doc/brelvina/examples/brelvina.cfg; do
    grep -q -x -F "$ficheiro" <<<"$conteudo" || { echo "the package lacks $ficheiro"; exit 1; }
done
[ "$(dpkg-deb -f "$pacote" Section)" = games ] || { echo "not in section games"; exit 1; }

dpkg -x "$pacote" "$pasta/raiz"
printf '1 ETG 2 . 4 right 1 right 1 9\n' | "$pasta/raiz/usr/games/brelvina" >"$pasta/saida"
grep -q -F "Parabens! Voce conseguiu completar o jogo com todos os tesouros." "$pasta/saida" ||
    { echo "the unpacked game does not play:"; cat "$pasta/saida"; exit 1; }
grep -q '^\.TH BRELVINA 6' <<<"$(zcat "$pasta/raiz/usr/share/man/man6/brelvina.6.gz")" ||
    { echo "the packaged manual page is not the game's"; exit 1; }

relatorio=$(lintian --display-info "$pacote" 2>&1 | grep -v 'running with root privileges' || true)
echo "$relatorio"
if grep -q -E '^[EW]:' <<<"$relatorio"; then
    echo "lintian reports errors or warnings"
    exit 1
fi
echo "built twice, at two umasks, to the same bytes, listed, unpacked and played; lintian: no errors or warnings"

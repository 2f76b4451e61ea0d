#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The page a player opens from the disk: one file under 1 MiB, with a
# Content-Security-Policy that forbids every connection, nothing in it that
# the browser would fetch, and nothing kept for the tests.
#
#   pagina_web.sh brelvina.html
set -euo pipefail
pagina=$1
tamanho=$(wc -c <"$pagina")
[ "$tamanho" -lt $((1 << 20)) ] || { echo "brelvina.html is $tamanho bytes, not under 1 MiB"; exit 1; }
politica=$(grep -o '<meta http-equiv="Content-Security-Policy" content="[^"]*"' "$pagina" || true)
for regra in "default-src 'none'" "connect-src 'none'"; do
    grep -q -F "$regra" <<<"$politica" || { echo "the page's policy lacks $regra: $politica"; exit 1; }
done
if grep -q -i -E '<(script|link|img|iframe)[^>]* (src|href)=' "$pagina"; then
    echo "the page loads something from outside itself:"
    grep -o -i -E '<(script|link|img|iframe)[^>]* (src|href)=[^>]*>' "$pagina"
    exit 1
fi
if grep -q -E 'jogoDaBrelvina|gravadorDoTeste' "$pagina"; then
    echo "the page a player opens carries something of the tests': a hook or their recorder"
    exit 1
fi
echo "brelvina.html: $tamanho bytes, its policy forbids connections, nothing fetched, no test hook"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The manual page's DIAGNOSTICS lists every message the game writes: each
# line of each text in tests/textos.h, as man renders the page, stands in
# that section.  The texts are read from the header itself, so a message
# added there without its entry in the manual fails here.  What is not a
# message is named below: the menu, the prompts and a turn's screen, which
# the manual shows in its description.
#
#   diagnosticos.sh TEXTOS_H MANUAL
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa man perl
textos=$1 manual=$2

# The section as a reader sees it, one line a paragraph, its spaces folded.
seccao=$(MANWIDTH=2000 LANG=C.UTF-8 man -l "$manual" 2>/dev/null |
    sed -n '/^DIAGNOSTICS$/,/^[A-Z]/p' | tr -s ' ')
[ -n "$seccao" ] || { echo "no DIAGNOSTICS in $manual"; exit 1; }

# Each line of each text, in UTF-8: the string literals of every macro and
# function of the header but those that are not messages, adjacent ones
# joined, a level number put in as 1, escapes read, cut at each line feed,
# trimmed; a piece of fewer than three characters stands for nothing.
linhas=$(perl -e '
    binmode STDOUT, ":utf8";
    my %nao = map { $_ => 1 } qw(T_MENU T_FIM_DO_MENU T_CFG1 T_CFG2 T_MOVIMENTO T_TURNO);
    local $/; my $h = <STDIN>;
    $h =~ s{/\*.*?\*/}{}gs;
    $h =~ s/\\\n/ /g;
    for my $linha (split /\n/, $h) {
        next if $linha =~ /^\s*#\s*include/;
        next if $linha =~ /^\s*#\s*define\s+(\w+)/ && $nao{$1};
        $linha =~ s/"\s*#\w+\s*"/1/g; # a level number put in: the first
        $linha =~ s/"\s+"//g;           # adjacent literals are one
        for my $texto ($linha =~ /"((?:\\.|[^"\\])*)"/g) {
            $texto =~ s/\\x([0-9A-Fa-f]{2})/chr(hex $1)/ge;
            $texto =~ s/\\n/\n/g;
            $texto =~ s/\\(.)/$1/g;
            for my $parte (split /\n/, $texto) {
                $parte =~ s/^\s+|\s+$//g;
                $parte =~ s/\s+/ /g;
                print "$parte\n" if length($parte) >= 3;
            }
        }
    }' <"$textos")
[ -n "$linhas" ] || { echo "no texts read from $textos"; exit 1; }

faltam=0
while IFS= read -r linha; do
    if ! grep -q -F -- "$linha" <<<"$seccao"; then
        echo "not in DIAGNOSTICS: $linha"
        faltam=$((faltam + 1))
    fi
done <<<"$linhas"
[ "$faltam" = 0 ] || exit 1
echo "every one of the $(wc -l <<<"$linhas") lines of the game's texts is in DIAGNOSTICS"

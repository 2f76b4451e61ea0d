#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Every message the game writes is known to the tests and listed in the
# manual page's DIAGNOSTICS:
#   1. each line of text that the game's sources write (every string
#      literal of the menu and the game module, and the error lines of the
#      console) stands in one of the texts of tests/textos.h, which the
#      transcripts compare, so a message added to the game alone fails here,
#      named;
#   2. each line of each text in tests/textos.h, as man renders the page,
#      stands in DIAGNOSTICS, so a message added there without its entry in
#      the manual fails too.  What is not a message is named below: the
#      menu, the prompts and a turn's screen, which the manual shows in its
#      description.
#
#   diagnosticos.sh TEXTOS_H MANUAL SOURCE...
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
precisa man perl
textos=$1 manual=$2
shift 2

# The section as a reader sees it, one line a paragraph, its spaces folded.
seccao=$(MANWIDTH=2000 LANG=C.UTF-8 man -l "$manual" 2>/dev/null |
    sed -n '/^DIAGNOSTICS$/,/^[A-Z]/p' | tr -s ' ')
[ -n "$seccao" ] || { echo "no DIAGNOSTICS in $manual"; exit 1; }

# Each line of each text, in UTF-8, from C++ read on standard input: its
# string literals (outside comments and #include lines, and, where the
# first argument says so, only on lines that call the function it names),
# adjacent ones joined, a level number put in as 1, escapes read, cut at
# each line feed, trimmed; a piece of fewer than three characters stands
# for nothing.  NAO, a list of macros that are not messages, are passed
# over.
linhas_de() {
    NAO="$1" SO="$2" perl -e '
    binmode STDOUT, ":utf8";
    my %nao = map { $_ => 1 } split " ", $ENV{NAO};
    my $so = $ENV{SO};
    local $/; my $h = <STDIN>;
    $h =~ s{/\*.*?\*/}{}gs;
    $h =~ s{//[^\n]*}{}g;
    $h =~ s/\\\n/ /g;
    for my $linha (split /\n/, $h) {
        next if $linha =~ /^\s*#\s*include/;
        next if $linha =~ /^\s*#\s*define\s+(\w+)/ && $nao{$1};
        next if $so ne "" && $linha !~ /\b$so\s*\(/;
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
    }'
}

# Each line of $1 that $2 does not hold, named after $3; fails when any is.
fora() {
    local linha fora=0
    while IFS= read -r linha; do
        if ! grep -q -F -- "$linha" <<<"$2"; then
            echo "$3: $linha"
            fora=1
        fi
    done <<<"$1"
    return "$fora"
}

# 1. What the sources write, against every text of the header.
conhecidos=$(linhas_de "" "" <"$textos")
escritos=$(for fonte in "$@"; do
    case "${fonte##*/}" in
    Consola.cpp) linhas_de "" relatarErro <"$fonte" ;; # its error lines
    *) linhas_de "" "" <"$fonte" ;;
    esac
done)
[ -n "$escritos" ] || { echo "no texts read from the sources: $*"; exit 1; }
fora "$escritos" "$conhecidos" "the game writes a text that ${textos##*/} does not know" || exit 1

# 2. The header's messages, against DIAGNOSTICS.
linhas=$(linhas_de "T_MENU T_FIM_DO_MENU T_CFG1 T_CFG2 T_MOVIMENTO T_TURNO" "" <"$textos")
[ -n "$linhas" ] || { echo "no texts read from $textos"; exit 1; }

fora "$linhas" "$seccao" "not in DIAGNOSTICS" || exit 1
echo "the $(wc -l <<<"$escritos") lines the sources write are the tests' texts," \
    "and every one of the $(wc -l <<<"$linhas") lines of their messages is in DIAGNOSTICS"

#!/usr/bin/perl
# SPDX-License-Identifier: BSD-2-Clause
# Gives each member of a Debian package that CPack made the mode dpkg-deb
# gives it, 0644: CPack's archiver stores the mode its temporary files had,
# which the builder's umask decides (0664 at a Debian 13 login's 0002).
# The mode is set in each member's header, in place, so nothing else of the
# package moves and the same sources give the same bytes whoever builds them.
#
#   perl deb_modos.pl DEB
use strict;
use warnings;

my $caminho = shift or die "usage: deb_modos.pl DEB\n";
open(my $ficheiro, '+<:raw', $caminho) or die "$caminho: $!\n";
my $deb = do { local $/; <$ficheiro> };
die "$caminho: not an ar archive\n" if substr($deb, 0, 8) ne "!<arch>\n";

# A member's header is 60 bytes: its name (16), time (12), user (6), group
# (6), mode in octal (8), size in decimal (10) and "`\n"; the member's data
# follows, padded to an even length.
my $onde = 8;
while ($onde + 60 <= length($deb)) {
    die "$caminho: a broken member header\n" if substr($deb, $onde + 58, 2) ne "`\n";
    substr($deb, $onde + 40, 8) = sprintf('%-8s', '100644');
    my $tamanho = substr($deb, $onde + 48, 10) =~ s/\s+$//r;
    die "$caminho: a broken member size\n" if $tamanho !~ /^[0-9]+$/;
    $onde += 60 + $tamanho + ($tamanho % 2);
}

seek($ficheiro, 0, 0) or die "$caminho: $!\n";
print $ficheiro $deb or die "$caminho: $!\n";
close($ficheiro) or die "$caminho: $!\n";

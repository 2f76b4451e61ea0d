#!/usr/bin/perl
# SPDX-License-Identifier: BSD-2-Clause
# Clears the builder's user and group from a zip that CPack made: its
# archiver stores them, as numbers, in each entry's Unix extra field (ID
# 0x7875), in the entry's local header and again in the central directory.
# They are set to 0 in place, so nothing else of the zip moves and the same
# sources give the same bytes whoever builds them.
#
#   perl zip_sem_dono.pl ZIP
use strict;
use warnings;

my $caminho = shift or die "usage: zip_sem_dono.pl ZIP\n";
open(my $ficheiro, '+<:raw', $caminho) or die "$caminho: $!\n";
my $zip = do { local $/; <$ficheiro> };

# The extra fields from $onde, $tamanho bytes: each Unix field's numbers
# become zeros of the same size.
sub limpar_extras {
    my ($onde, $tamanho) = @_;
    my $fim = $onde + $tamanho;
    while ($onde + 4 <= $fim) {
        my ($id, $comprimento) = unpack('v v', substr($zip, $onde, 4));
        my $dados = $onde + 4;
        if ($id == 0x7875 && $comprimento >= 3) {
            my $p = $dados + 1;    # past the field's version
            for (1 .. 2) {         # the user, then the group
                my $n = unpack('C', substr($zip, $p, 1));
                substr($zip, $p + 1, $n) = "\0" x $n;
                $p += 1 + $n;
            }
        }
        $onde = $dados + $comprimento;
    }
}

# The end of the central directory says where it starts and how many
# entries it has; each entry says where its local header is.
my $eocd = rindex($zip, "PK\x05\x06");
die "$caminho: not a zip\n" if $eocd < 0;
my ($entradas, $inicio) = unpack('x10 v x4 V', substr($zip, $eocd, 22));
my $central = $inicio;
for (1 .. $entradas) {
    die "$caminho: a broken central directory\n" if substr($zip, $central, 4) ne "PK\x01\x02";
    my ($nome, $extra, $comentario, $local) = unpack('x28 v v v x8 V', substr($zip, $central, 46));
    limpar_extras($central + 46 + $nome, $extra);
    die "$caminho: a broken local header\n" if substr($zip, $local, 4) ne "PK\x03\x04";
    my ($nome_local, $extra_local) = unpack('x26 v v', substr($zip, $local, 30));
    limpar_extras($local + 30 + $nome_local, $extra_local);
    $central += 46 + $nome + $extra + $comentario;
}

seek($ficheiro, 0, 0) or die "$caminho: $!\n";
print $ficheiro $zip or die "$caminho: $!\n";
close($ficheiro) or die "$caminho: $!\n";

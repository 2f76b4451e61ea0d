#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The fuzzing build's short, fixed run over the seed corpus, faults and all.
# What it finds that is new goes into a scratch folder, made afresh here in
# the working directory, never into the sources; crash files go there too.
#
#   fuzz_curto.sh FUZZER DICTIONARY SEEDS
set -euo pipefail
fuzzer=$1 dicionario=$2 sementes=$3
rm -rf corpus-novo
mkdir corpus-novo
exec "$fuzzer" -runs=30000 -seed=1 -max_len=2048 -timeout=10 -artifact_prefix="$PWD/" \
    -dict="$dicionario" corpus-novo "$sementes"

#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The sources keep the checked-in .clang-format.
#
#   formato.sh CLANG_FORMAT MAJOR SOURCE...
#
# Without clang-format the test is skipped, saying so, or fails under
# BRELVINA_EXIGIR_FERRAMENTAS.  Another major version of clang-format
# formats some lines otherwise, so a clang-format that is not MAJOR is no
# judge of a difference: where it finds none the test passes, and where it
# finds one the test is skipped, saying which files, even there.
set -euo pipefail
source "$(dirname "$0")/precisa.sh"
programa=$1 versao=$2
shift 2
case "$programa" in
"" | *-NOTFOUND)
    precisa clang-format
    programa=clang-format
    ;;
esac
tem=$("$programa" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$tem" = "$versao" ]; then
    "$programa" --dry-run -Werror "$@"
    echo "formatted: $# files"
    exit 0
fi
outros=()
for fonte in "$@"; do
    "$programa" --dry-run -Werror "$fonte" >/dev/null 2>&1 || outros+=("${fonte##*/}")
done
if [ "${#outros[@]}" -gt 0 ]; then
    echo "SKIPPED: $programa is version $tem, the settings were written for $versao," \
        "and it formats ${#outros[@]} files otherwise: ${outros[*]}"
    exit 77
fi
echo "formatted: $# files; clang-format $tem, not the $versao the settings were written for," \
    "finds nothing to change"

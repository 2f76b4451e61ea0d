#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The tools a test needs.  Sourced, it gives the function precisa; run, it
# checks the tools named on its command line.
#
#   precisa TOOL...   returns when every TOOL is on the PATH; otherwise says
#                     which is missing and exits 77, which CTest reports as
#                     SKIPPED, or 1 when BRELVINA_EXIGIR_FERRAMENTAS is set,
#                     unless the tool's Debian package of the same name is
#                     one BRELVINA_SEM_PACOTE lists: one this release lacks
precisa() {
    local ferramenta
    for ferramenta in "$@"; do
        command -v "$ferramenta" >/dev/null && continue
        if [[ " ${BRELVINA_SEM_PACOTE:-} " == *" $ferramenta "* ]]; then
            echo "SKIPPED: $ferramenta not found: this Debian release has no package $ferramenta"
            exit 77
        fi
        if [ -n "${BRELVINA_EXIGIR_FERRAMENTAS:-}" ]; then
            echo "FAILED: $ferramenta not found, and BRELVINA_EXIGIR_FERRAMENTAS is set"
            exit 1
        fi
        echo "SKIPPED: $ferramenta not found"
        exit 77
    done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    precisa "$@"
fi

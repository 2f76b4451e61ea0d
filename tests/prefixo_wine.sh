#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Sets up the wine prefix that the Windows tests share: wine makes it on its
# first run, which takes seconds, so it is done once, by playing option 9.
#
#   prefixo_wine.sh WINE EXE
#
# WINEPREFIX and the rest of wine's settings come from the environment.
set -euo pipefail
wine=$1 exe=$2
echo 9 | "$wine" "$exe" >/dev/null

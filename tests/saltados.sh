#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The tests of a build folder's last ctest run that skipped, each with its
# reason, as the test said it: ctest's summary names them only.  A test
# that skips says why in a line "SKIPPED: reason" (precisa.sh and the
# page's tests do), or through GoogleTest's GTEST_SKIP.
#
#   saltados.sh BUILD_FOLDER
set -euo pipefail
registo=$1/Testing/Temporary/LastTest.log
[ -f "$registo" ] || exit 0
awk '
    /^[0-9]+\/[0-9]+ Test: / { teste = $3; depois = 0; next }
    /^SKIPPED: / { sub(/^SKIPPED: /, ""); print "skipped: " teste ": " $0; next }
    depois { print "skipped: " teste ": " $0; depois = 0; next }
    /: Skipped$/ { depois = 1 }
' "$registo"

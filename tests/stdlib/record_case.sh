#!/bin/sh
# Records the expected output of stdlib cases with the reference's stdlib runner:
#   tests/stdlib/record_case.sh MODULE/NAME...   (from anywhere; needs ../shared/oracle)
# Never write or edit an .out by hand.
set -e
here=$(cd "$(dirname "$0")" && pwd)
oracle=${CORVANE_ORACLE:-$here/../../../shared/oracle}
[ -x "$oracle/reference-stdrun" ] || oracle=$here/../../../../shared/oracle
for c in "$@"; do
  (cd "$here/cases/$(dirname "$c")" &&
   STDRUN_TEST_VAR=corvane "$oracle/reference-stdrun" "$(basename "$c").nut" < /dev/null > "$(basename "$c").out")
done

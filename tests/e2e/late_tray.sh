#!/usr/bin/env bash
# A desktop whose tray host starts after the program: the program says so once on
# stderr, keeps running, and docks as soon as the host is there.
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1

e2e_start_x
e2e_start_zettlix "$ZETTLIX" zettlix
e2e_wait 10 grep -q "no notification area" "$E2E_TMP/zettlix.log" ||
    e2e_fail "the missing tray was not reported"
sleep 1
kill -0 "$ZETTLIX_PID" || e2e_fail "the program ended without a tray"
[[ $(grep -c "no notification area" "$E2E_TMP/zettlix.log") == 1 ]] ||
    e2e_fail "the missing tray was reported more than once"

e2e_start_tray
e2e_wait_icon 30
echo "PASS: late tray"

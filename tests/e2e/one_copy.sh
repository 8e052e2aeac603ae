#!/usr/bin/env bash
# One copy per user and display: a second start hands over to the running copy, which
# opens its notes window, and ends with status 0; a copy killed outright does not keep the
# next one from starting; on another display the same user gets a copy of its own.
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1

e2e_start_x
e2e_start_tray
e2e_start_zettlix "$ZETTLIX" first
FIRST=$ZETTLIX_PID
e2e_wait_icon
copies() { pgrep -f -x "$ZETTLIX" | wc -l; }

timeout 10 "$ZETTLIX" >"$E2E_TMP/second.log" 2>&1
status=$?
((status == 0)) || e2e_fail "the second start ended with $status"
e2e_wait 10 xdotool search --onlyvisible --name '^Zettlix$' || e2e_fail "no notes window from the second start"
kill -0 "$FIRST" || e2e_fail "the first copy is gone"
[[ $(copies) == 1 ]] || e2e_fail "$(copies) copies run"
# The same display written otherwise (a screen, the local "unix" host) is the same display.
for spelling in "$DISPLAY.0" "unix$DISPLAY"; do
    DISPLAY=$spelling timeout 10 "$ZETTLIX" >"$E2E_TMP/spelt.log" 2>&1 ||
        e2e_fail "a start on DISPLAY=$spelling did not hand over: $(cat "$E2E_TMP/spelt.log")"
    [[ $(copies) == 1 ]] || e2e_fail "$(copies) copies run after a start on DISPLAY=$spelling"
done

# Killed outright, the first copy leaves its socket behind; the next start takes over.
kill -9 "$FIRST"
wait "$FIRST" 2>/dev/null || true
e2e_start_zettlix "$ZETTLIX" third
e2e_wait_icon || e2e_fail "the next copy did not dock"
THIRD=$ZETTLIX_PID
sleep 1
kill -0 "$THIRD" || e2e_fail "the next copy ended"

# Another display: a copy of its own, which does not hand over.
fifo="$E2E_TMP/displayfd2"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 800x600x24 -noreset -nolisten tcp 3>"$fifo" >"$E2E_TMP/xvfb2.log" 2>&1 &
E2E_PIDS+=($!)
read -r -t 10 number <"$fifo" || e2e_fail "the second Xvfb did not start"
DISPLAY=":$number" "$ZETTLIX" >"$E2E_TMP/other.log" 2>&1 &
OTHER=$!
E2E_PIDS+=($OTHER)
sleep 3
kill -0 "$OTHER" || e2e_fail "the copy on another display ended: $(cat "$E2E_TMP/other.log")"
kill -0 "$THIRD" || e2e_fail "the copy on the first display ended"
echo "PASS: one copy per user and display"

#!/usr/bin/env bash
# Under Wayland the compositor places windows, and a window never learns where it
# stands: the notes window keeps the place Zettlix.ini holds instead of writing 0, 0.
# Weston runs headless; the window is opened by a second start, as the menu entry does,
# and the program ended by SIGTERM, as at a logout.
source "$(dirname "$0")/lib.sh"
e2e_desktop_session "$@"
ZETTLIX=$1

export XDG_RUNTIME_DIR=$E2E_TMP/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset DISPLAY
weston --backend=headless-backend.so --socket=zettlix-test --width=1024 --height=768 \
    --idle-time=0 >"$E2E_TMP/weston.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait 20 test -S "$XDG_RUNTIME_DIR/zettlix-test" || e2e_fail "weston did not start"
export WAYLAND_DISPLAY=zettlix-test QT_QPA_PLATFORM=wayland
# The Wayland client libraries that Qt loads and unloads again leave, now and then, an
# allocation behind whose library is gone when the leak check runs, so that no suppression
# can name it; every other test checks the same program's leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
e2e_wait 10 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress || e2e_fail "no accessibility bus"
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method \
    org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null

export XDG_CONFIG_HOME=$E2E_TMP/config
mkdir -p "$XDG_CONFIG_HOME"
printf '[Position]\nLeft=120\nWidth=500\nTop=80\nHeight=400\n' >"$XDG_CONFIG_HOME/Zettlix.ini"
e2e_start_zettlix "$ZETTLIX" zettlix
first=$ZETTLIX_PID
e2e_wait 20 grep -q "no notification area" "$E2E_TMP/zettlix.log" ||
    e2e_fail "the program did not come up"
"$ZETTLIX" >"$E2E_TMP/second.log" 2>&1 || e2e_fail "the second start failed"
e2e_wait 20 e2e_atspi has frame Zettlix || e2e_fail "no notes window"
kill -TERM "$first"
e2e_wait 20 sh -c "! kill -0 $first 2>/dev/null" || e2e_fail "SIGTERM did not end the program"
wait "$first" && status=0 || status=$?
((status == 0)) || e2e_fail "exit status $status"
ini=$(grep -E '^(Left|Width|Top|Height)=' "$XDG_CONFIG_HOME/Zettlix.ini" | tr '\n' ' ')
[[ $ini == "Left=120 Width=500 Top=80 Height=400 " ]] || e2e_fail "written: $ini"
echo "PASS: Wayland"

# Helpers of the end-to-end tests: a private X server, a real tray host, the program
# under test, and xdotool to drive them. Everything started here is stopped on exit.

set -euo pipefail

E2E_TMP=$(mktemp -d)
E2E_PIDS=()

e2e_cleanup() {
    local pid
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_fail() {
    echo "FAIL: $* (line ${BASH_LINENO[0]})" >&2
    if [[ -n ${DISPLAY:-} ]] && command -v import >/dev/null; then
        import -window root "$E2E_TMP/failure.png" 2>/dev/null &&
            cp "$E2E_TMP/failure.png" "${E2E_ARTIFACTS:-/tmp}/zettlix-e2e-failure.png" 2>/dev/null || true
    fi
    for log in "$E2E_TMP"/*.log; do
        [[ -f $log ]] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}

# Waits until a command succeeds: e2e_wait <seconds> <command...>
e2e_wait() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# Starts Xvfb on a free display and exports DISPLAY.
e2e_start_x() {
    local fifo="$E2E_TMP/displayfd"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$fifo" \
        >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    local number
    read -r -t 10 number <"$fifo" || e2e_fail "Xvfb did not start"
    export DISPLAY=":$number"
    unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
    export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    e2e_wait 10 xdpyinfo || e2e_fail "X server $DISPLAY does not answer"
}

# Starts trayer, a notification-area host, along the top edge of the screen.
e2e_start_tray() {
    trayer --edge top --align right --widthtype pixel --width 160 --heighttype pixel \
        --height 32 --transparent false --tint 0xc0c0c0 --expand false --SetDockType true \
        >"$E2E_TMP/trayer.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait 10 xdotool search --onlyvisible --name '^panel$' || e2e_fail "trayer did not start"
}

# Starts the program under test with its own configuration directory:
# e2e_start_zettlix <binary> <log name>; sets ZETTLIX_PID.
e2e_start_zettlix() {
    export XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$E2E_TMP/config}"
    export XDG_DATA_HOME="${XDG_DATA_HOME:-$E2E_TMP/data}"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
    "$1" >"$E2E_TMP/$2.log" 2>&1 &
    ZETTLIX_PID=$!
    E2E_PIDS+=($ZETTLIX_PID)
}

# Waits until the program has made its database's tables: e2e_wait_tables <file>
e2e_wait_tables() {
    e2e_wait 20 sqlite3 -cmd ".timeout 10000" "$1" "SELECT count(*) FROM notiz" ||
        e2e_fail "no tables in $1"
}

# The visible windows of the program, one id a line.
e2e_windows() {
    xdotool search --onlyvisible --class '^zettlix$' 2>/dev/null || true
}

# Prints "x y width height" of a window.
e2e_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Waits until the program's tray icon is docked and has stopped moving; sets ICON and
# ICON_X, ICON_Y, ICON_W, ICON_H.
e2e_wait_icon() {
    local deadline=$((SECONDS + ${1:-20})) last="" now="" stable=0
    while ((SECONDS < deadline)); do
        ICON=$(e2e_windows | head -n 1)
        if [[ -n $ICON ]]; then
            now=$(e2e_geometry "$ICON")
            if [[ $now == "$last" ]]; then
                ((++stable >= 5)) && break
            else
                stable=0
                last=$now
            fi
        fi
        sleep 0.2
    done
    ((stable >= 5)) || e2e_fail "the tray icon did not dock"
    read -r ICON_X ICON_Y ICON_W ICON_H <<<"$now"
}

# Takes a screenshot of a screen rectangle: e2e_shot <file> <x> <y> <w> <h>
e2e_shot() {
    import -window root -crop "${4}x${5}+${2}+${3}" +repage "$1"
}

# Counts the pixels of one colour in a picture: e2e_count_colour <file> <#RRGGBB>
e2e_count_colour() {
    convert "$1" -format %c histogram:info:- | awk -v c="$2" 'toupper($0) ~ toupper(c) {n += $1} END {print n + 0}'
}

# True when the program shows at least / exactly N windows (for e2e_wait).
e2e_windows_at_least() { (($(e2e_windows | wc -l) >= $1)); }
e2e_windows_exactly() { (($(e2e_windows | wc -l) == $1)); }

# The tray icon of one running copy, by its process id: the small window docked in the
# panel, not its notes window. Sets ICON_X, ICON_Y, ICON_W, ICON_H.
e2e_icon_of_pid() {
    local id x y w h
    for id in $(xdotool search --all --onlyvisible --pid "$1" --class '^zettlix$' 2>/dev/null); do
        read -r x y w h <<<"$(e2e_geometry "$id")"
        if ((w <= 64 && h <= 64)); then
            read -r ICON_X ICON_Y ICON_W ICON_H <<<"$x $y $w $h"
            return 0
        fi
    done
    return 1
}

# True when that copy's icon shows the portrait (brown frame) within the given seconds.
e2e_pid_blinks() {
    local until=$((SECONDS + $2))
    while ((SECONDS < until)); do
        if e2e_icon_of_pid "$1"; then
            e2e_shot "$E2E_TMP/now.png" "$ICON_X" "$ICON_Y" "$ICON_W" "$ICON_H"
            (($(e2e_count_colour "$E2E_TMP/now.png" '#804000') > 50)) && return 0
        fi
        sleep 0.1
    done
    return 1
}

# Helpers of the end-to-end tests: a private X server, a real tray host, the program
# under test, and xdotool to drive them. Everything started here is stopped on exit.

set -euo pipefail

# A test that runs itself under a bus of its own (e2e_own_session_bus) made its folder first.
E2E_TMP=${E2E_TMP:-$(mktemp -d)}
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
    if [[ -n ${DISPLAY:-} ]]; then
        echo "--- visible windows" >&2
        local id
        for id in $(xdotool search --all --onlyvisible --name '' 2>/dev/null); do
            echo "$id $(e2e_geometry "$id") \"$(xdotool getwindowname "$id" 2>/dev/null)\"" >&2
        done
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
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768}x24" -noreset -nolisten tcp 3>"$fifo" \
        >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    local number
    read -r -t 10 number <"$fifo" || e2e_fail "Xvfb did not start"
    export DISPLAY=":$number"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    [[ -n ${E2E_SESSION_BUS:-} ]] || unset DBUS_SESSION_BUS_ADDRESS
    export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    e2e_wait 10 xdpyinfo || e2e_fail "X server $DISPLAY does not answer"
    e2e_german_keys
}

# Keys of their own for the German letters that the menus' mnemonics use: without them
# xdotool maps a spare key for each press and puts it back at once, and a program under
# load may read the key after it is gone.
e2e_german_keys() {
    local free
    free=($(xmodmap -pke | awk '$1 == "keycode" && $2 > 8 && NF == 3 {print $2}'))
    ((${#free[@]} >= 4)) || return 0
    xmodmap -e "keycode ${free[0]} = adiaeresis Adiaeresis" \
        -e "keycode ${free[1]} = odiaeresis Odiaeresis" \
        -e "keycode ${free[2]} = udiaeresis Udiaeresis" -e "keycode ${free[3]} = ssharp"
}

# Starts trayer, a notification-area host, along the top edge of the screen.
# Now and then trayer shows no panel at all, however long it is given, and says nothing;
# a second one does.
e2e_start_tray() {
    local attempt
    for attempt in 1 2 3; do
        trayer --edge top --align right --widthtype pixel --width 160 --heighttype pixel \
            --height 32 --transparent false --tint 0xc0c0c0 --expand false --SetDockType true \
            >>"$E2E_TMP/trayer.log" 2>&1 &
        E2E_PIDS+=($!)
        e2e_wait 10 xdotool search --onlyvisible --name '^panel$' && return 0
        kill "$!" 2>/dev/null
        echo "e2e: trayer showed no panel (attempt $attempt)" >&2
    done
    e2e_fail "trayer did not start"
}

# Starts the program under test with its own configuration directory:
# e2e_start_zettlix <binary> <log name>; sets ZETTLIX_PID.
e2e_start_zettlix() {
    export XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$E2E_TMP/config}"
    export XDG_DATA_HOME="${XDG_DATA_HOME:-$E2E_TMP/data}"
    export XDG_STATE_HOME="${XDG_STATE_HOME:-$E2E_TMP/state}"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
    "$1" >"$E2E_TMP/$2.log" 2>&1 &
    ZETTLIX_PID=$!
    E2E_PIDS+=($ZETTLIX_PID)
}

# Starts the program as e2e_start_zettlix does and waits until its icon is docked and its
# database has its tables: e2e_start_zettlix_ready <binary> <log name>; sets db, the
# database's file, besides what e2e_wait_icon sets.
e2e_start_zettlix_ready() {
    e2e_start_zettlix "$1" "$2"
    e2e_wait_icon
    db="$XDG_DATA_HOME/zettlix/Zettlix.db"
    e2e_wait_tables "$db"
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

# True when a process shows an open menu: a top-level window that bypasses the window
# manager and is no tool tip. (The docked icon bypasses it too, inside the panel.)
e2e_menu_shown() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
        xwininfo -id "$id" -children 2>/dev/null | grep -q '^ *Parent window id: .*(the root window)' &&
            xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            ! xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && return 0
    done
    return 1
}

e2e_no_menu_shown() { ! e2e_menu_shown "$1"; }

# Chooses from a window's menu bar by keys, the item's key only once the menu shows:
# e2e_menu <pid> <window> <menu key> <item key>
e2e_menu() {
    xdotool windowfocus --sync "$2" key "$3"
    e2e_wait 10 e2e_menu_shown "$1" || e2e_fail "the menu $3 did not open"
    xdotool key "$4"
}

# Opens the tray icon's menu with a right click at x y: e2e_tray_menu <pid> <x> <y>.
# A menu that has just closed lets go of the pointer a moment later, and swallows a
# click before that; such a click is repeated.
e2e_tray_menu() {
    local wait
    for wait in 2 5 10; do
        xdotool mousemove "$2" "$3" click 3
        e2e_wait "$wait" e2e_menu_shown "$1" && return 0
    done
    e2e_fail "no menu on a right click"
}

# True when the screen around x y is, on average, the selection's blue (drawn as a
# gradient, under the row's text).
e2e_highlighted() {
    local r g b
    e2e_shot "$E2E_TMP/row.png" "$(($1 - 20))" "$(($2 - 3))" 40 6
    read -r r g b <<<"$(convert "$E2E_TMP/row.png" -scale '1x1!' \
        -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:-)"
    ((b > r + 60 && b > 120))
}

# Selects the row of a list or tree at x y with a click, and waits until it shows
# selected; a click that came before the view was ready is repeated.
e2e_select_row() {
    local attempt
    for attempt in 1 2 3; do
        # A click on a row that is selected already but not yet drawn so, on a busy
        # machine, opens its editor: Esc closes that before the next click.
        ((attempt == 1)) || xdotool key Escape
        xdotool mousemove "$1" "$2" click 1
        e2e_wait 10 e2e_highlighted "$1" "$2" && return 0
    done
    e2e_fail "the row at $1,$2 was not selected"
}

# A checksum of a screen rectangle's pixels: e2e_pixels <x> <y> <w> <h>
e2e_pixels() {
    import -window root -crop "${3}x${4}+${1}+${2}" +repage rgb:- 2>/dev/null | md5sum
}

# True when a screen rectangle no longer shows the pixels of a checksum:
# e2e_changed <checksum> <x> <y> <w> <h>
e2e_changed() { [[ $(e2e_pixels "${@:2}") != "$1" ]]; }

# Waits until the tray icons of the given processes have docked and stopped moving: a
# copy that docks later pushes the others aside.
e2e_wait_icons_of() {
    local deadline=$((SECONDS + 30)) last="" now="" stable=0 pid
    while ((SECONDS < deadline)); do
        now=""
        for pid in "$@"; do
            if e2e_icon_of_pid "$pid"; then now+="$ICON_X,$ICON_Y,$ICON_W,$ICON_H "; else now+="none "; fi
        done
        if [[ $now == "$last" && $now != *none* ]]; then
            ((++stable >= 5)) && return 0
        else
            stable=0
            last=$now
        fi
        sleep 0.2
    done
    e2e_fail "the icons did not dock and settle: $now"
}

# A desktop as people have it: a session bus with the accessibility bus, through which a
# screen reader reads the windows, a window manager that draws frames (openbox) and a
# tray. Call e2e_desktop_session "$@" first: it runs the test anew under a bus of its own.
e2e_desktop_session() {
    if [[ -z ${E2E_SESSION_BUS:-} ]]; then
        export E2E_SESSION_BUS=1 E2E_TMP=$(mktemp -d)
        exec dbus-run-session -- bash "$0" "$@"
    fi
}
e2e_start_desktop() {
    e2e_start_x
    # The accessibility bus, started by the session bus when first asked for, and
    # switched on as a screen reader switches it on.
    e2e_wait 10 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress || e2e_fail "no accessibility bus"
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method \
        org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null ||
        e2e_fail "the accessibility bus cannot be switched on"
    if [[ ${1:-openbox} == openbox ]]; then
        openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
        E2E_PIDS+=($!)
        e2e_wait 10 e2e_window_manager_runs || e2e_fail "openbox did not start"
    fi
    e2e_start_tray
}
e2e_window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# Reads the program's windows as a screen reader does: e2e_atspi <command> [arguments]
# (see atspi.py).
e2e_atspi() {
    timeout 20 /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi.py" "$@"
}

# The frame of a top-level window as the window manager draws it: "x y width height".
e2e_frame() {
    local id=$1 parent
    while parent=$(xwininfo -id "$id" -children 2>/dev/null | awk '/Parent window id/ {print $4}') &&
        [[ -n $parent && $(xwininfo -id "$parent" 2>/dev/null | grep -c 'root window') == 0 ]]; do
        id=$parent
    done
    e2e_geometry "$id"
}

# A screen reader's ears: what it hears as the focus moves, one "role|name|description"
# a line, from e2e_listen on. e2e_heard_mark gives the place of now; e2e_heard_since
# <mark> <pattern> is true once a line heard after it matches; e2e_heard_after <mark>
# prints those lines.
e2e_listen() {
    E2E_HEARD="$E2E_TMP/heard"
    timeout 600 /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi.py" listen >"$E2E_HEARD" \
        2>"$E2E_TMP/listen.log" &
    E2E_PIDS+=($!)
    e2e_wait 20 grep -q listening "$E2E_HEARD" || e2e_fail "no screen reader on the bus"
}
e2e_heard_mark() { wc -l <"$E2E_HEARD"; }
e2e_heard_after() { tail -n +"$(($1 + 1))" "$E2E_HEARD"; }
e2e_heard_since() { e2e_heard_after "$1" | grep -q -- "$2"; }

# The notes window: of the windows named "Zettlix" (a message box has the same name) the
# one that is no dialog of another. Its id, or nothing.
e2e_notes_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Zettlix$' 2>/dev/null); do
        xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' || { echo "$id"; return; }
    done
}
e2e_notes_window_shown() { [[ -n $(e2e_notes_window) ]]; }
e2e_notes_window_gone() { [[ -z $(e2e_notes_window) ]]; }

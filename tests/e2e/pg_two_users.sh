#!/usr/bin/env bash
# Two OS users, each running the program, on one PostgreSQL database: a note that one of
# them saves through the notes window makes the other's icon blink, and the other's
# notes window marks it. With E2E_SHOT_DIR set, the marked window is kept there as
# marks.png.
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1
ROOT=$2
[[ -n ${ZETTLIX_TEST_PGHOST:-} ]] || e2e_fail "no test server"
[[ $(id -u) == 0 ]] || { echo "needs root to create the users"; exit 1; }

suffix=$$
users=("zxa$suffix" "zxb$suffix")
db="zettlix_two_$suffix"
admin=(-h "$ZETTLIX_TEST_PGHOST" -U postgres)
cleanup_users() {
    for user in "${users[@]}"; do
        pkill -u "$user" 2>/dev/null || true
        userdel -r "$user" >/dev/null 2>&1 || true
        psql -X -q "${admin[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true
        psql -X -q "${admin[@]}" -d postgres -c "DROP ROLE IF EXISTS \"$user\"" >/dev/null 2>&1 || true
    done
}
trap 'cleanup_users; e2e_cleanup' EXIT

# The other users run a copy of the program they may reach: the checkout may lie under a
# folder of mode 0700 (a home folder, a private temporary folder).
cp "$ZETTLIX" "$E2E_TMP/zettlix"
chmod 755 "$E2E_TMP" "$E2E_TMP/zettlix"
ZETTLIX=$E2E_TMP/zettlix
psql -X -q "${admin[@]}" -d postgres -c "CREATE DATABASE $db"
"$ROOT/scripts/zettlix-pg-setup" "$db" "${admin[@]}" >/dev/null
chmod o+rx "$ZETTLIX_TEST_PGHOST" # the users reach the server's socket
e2e_start_x
e2e_start_tray
pids=()
for user in "${users[@]}"; do
    useradd -m -s /bin/sh "$user"
    "$ROOT/scripts/zettlix-pg-adduser" "$user" "${admin[@]}" >/dev/null
    home=$(getent passwd "$user" | cut -d: -f6)
    mkdir -p "$home/.config/zettlix" "$home/run"
    printf '[Zettlix]\nEngine=postgresql\nConnection=host=%s dbname=%s\n' "$ZETTLIX_TEST_PGHOST" "$db" \
        >"$home/.config/zettlix/aliases.conf"
    chown -R "$user:" "$home"
    chmod 700 "$home/run"
    su "$user" -s /bin/sh -c "env DISPLAY='$DISPLAY' XDG_RUNTIME_DIR='$home/run' \
        ASAN_OPTIONS=detect_leaks=0 '$ZETTLIX' >'$home/zettlix.log' 2>&1" &
    E2E_PIDS+=($!)
done

# A user's copy of the program, by its process id.
pid_of() { pgrep -u "$1" -x zettlix | head -n 1; }
icon_of() { local pid; pid=$(pid_of "$1") && [[ -n $pid ]] && e2e_icon_of_pid "$pid"; }
blinks() { local pid; pid=$(pid_of "$1") && [[ -n $pid ]] && e2e_pid_blinks "$pid" "$2"; }
for user in "${users[@]}"; do
    e2e_wait 30 icon_of "$user" || {
        cat "$(getent passwd "$user" | cut -d: -f6)/zettlix.log" >&2
        e2e_fail "$user has no icon"
    }
done
e2e_wait_icons_of "$(pid_of "${users[0]}")" "$(pid_of "${users[1]}")"

# The first user writes a note through the notes window.
a=${users[0]}
b=${users[1]}
icon_of "$a"
xdotool mousemove "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))" click 1
e2e_wait 10 xdotool search --onlyvisible --name '^Zettlix$' || e2e_fail "no notes window"
window=$(xdotool search --onlyvisible --name '^Zettlix$' | head -n 1)
xdotool windowfocus --sync "$window" key ctrl+n
e2e_wait 10 xdotool search --onlyvisible --name '^Neu$' || e2e_fail "no new-note dialog"
dialog=$(xdotool search --onlyvisible --name '^Neu$' | head -n 1)
xdotool windowfocus --sync "$dialog" type "Gruss von $a"
xdotool key Return
e2e_wait 10 sh -c "psql -X -q -h '$ZETTLIX_TEST_PGHOST' -U postgres -d $db -Atc \
    \"SELECT count(*) FROM notiz WHERE \\\"Absender\\\" = '$a'\" | grep -qx 1" || e2e_fail "the note was not saved"
blinks "$b" 5 || e2e_fail "the other user's icon did not blink"
blinks "$a" 2 && e2e_fail "the writer's own icon blinked"

# The writer closes the window (Zettlix, Beenden); the other user opens theirs, where the
# new note carries the mark, drawn in its own orange.
e2e_menu "$(pid_of "$a")" "$window" alt+z b
e2e_wait 10 sh -c "! xdotool search --onlyvisible --name '^Zettlix\$'" || e2e_fail "the window stayed open"
icon_of "$b"
xdotool mousemove "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))" click 1
e2e_wait 10 xdotool search --onlyvisible --name '^Zettlix$' || e2e_fail "no notes window for $b"
window=$(xdotool search --onlyvisible --name '^Zettlix$' | head -n 1)
marked() {
    import -window "$window" "$E2E_TMP/marks.png" 2>/dev/null &&
        (($(e2e_count_colour "$E2E_TMP/marks.png" '#E65C00') >= 6))
}
e2e_wait 10 marked || e2e_fail "the note is not marked in $b's window"
[[ -n ${E2E_SHOT_DIR:-} ]] && cp "$E2E_TMP/marks.png" "$E2E_SHOT_DIR/marks.png"
echo "PASS: two users on PostgreSQL"

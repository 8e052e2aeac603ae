#!/usr/bin/env bash
# Another program writes a note: the icon starts blinking (its picture on the screen
# swaps between the note pad and the portrait); a left click stops it. With
# "MessageBox=1" the box "Änderungen in Zettlix ... !" appears as well.
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1

db() { echo "$XDG_DATA_HOME/zettlix/Zettlix.db"; }
foreign_insert() {
    sqlite3 -cmd ".timeout 10000" "$(db)" "INSERT INTO notiz VALUES (datetime('now'), 'shell', 'Notiz $1', 'Text', 0)"
}
# Which picture the icon shows now: pad (cyan sheet) or portrait (brown frame).
picture() {
    e2e_shot "$E2E_TMP/now.png" "$ICON_X" "$ICON_Y" "$ICON_W" "$ICON_H"
    if (($(e2e_count_colour "$E2E_TMP/now.png" '#00FFFF') > 50)); then
        echo pad
    elif (($(e2e_count_colour "$E2E_TMP/now.png" '#804000') > 50)); then
        echo portrait
    else
        echo unknown
    fi
}
# Samples the picture for a while; prints the distinct pictures seen, in order.
watch_pictures() {
    local until=$((SECONDS + $1)) seen=() last=""
    while ((SECONDS < until)); do
        now=$(picture)
        [[ $now != "$last" ]] && seen+=("$now") && last=$now
        sleep 0.1
    done
    echo "${seen[*]}"
}

e2e_start_x
e2e_start_tray
e2e_start_zettlix "$ZETTLIX" first
e2e_wait_icon
e2e_wait_tables "$(db)"
[[ $(watch_pictures 2) == pad ]] || e2e_fail "the icon blinks before any change"

foreign_insert 1
seen=$(watch_pictures 3)
[[ $seen == "pad portrait pad"* ]] || e2e_fail "the icon did not blink: $seen"
[[ -z $(xdotool search --onlyvisible --name '^Änderungen \.\.\.$') ]] ||
    e2e_fail "a message box without the option"

xdotool mousemove "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))" click 1
sleep 0.3
[[ $(watch_pictures 2) == pad ]] || e2e_fail "a left click did not stop the blinking"

# The program's own process ends through its menu.
e2e_tray_menu "$ZETTLIX_PID" "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))"
xdotool key b
e2e_wait 10 sh -c "! kill -0 $ZETTLIX_PID 2>/dev/null" || e2e_fail "Beenden did not end the program"

# With the option on, the box appears too.
printf '[Datenbank]\nMessageBox=1\n' >"$XDG_CONFIG_HOME/Zettlix.ini"
e2e_start_zettlix "$ZETTLIX" second
e2e_wait_icon
foreign_insert 2
e2e_wait 5 xdotool search --onlyvisible --name '^Änderungen \.\.\.$' || e2e_fail "no message box"
box=$(xdotool search --onlyvisible --name '^Änderungen \.\.\.$' | head -n 1)
import -window "$box" "$E2E_TMP/box.png"
[[ $(watch_pictures 2) == *portrait* ]] || e2e_fail "no blinking while the box is open"
xdotool windowfocus --sync "$box" key Return
e2e_wait 5 sh -c "! xdotool search --onlyvisible --name '^Änderungen \.\.\.\$'" ||
    e2e_fail "the box did not close"
kill -0 "$ZETTLIX_PID" || e2e_fail "the program ended"
kill "$ZETTLIX_PID"
echo "PASS: blink"

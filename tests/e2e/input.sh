#!/usr/bin/env bash
# What a person does with mouse and keys: a click on the toolbar's "Speichern" stores the
# text typed after a click on "Ändern"; in the new-note dialog Tab leaves the text for the
# next control instead of typing a tab.
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1

e2e_start_x
e2e_start_tray
e2e_start_zettlix_ready "$ZETTLIX" zettlix
me=$(id -un)
sqlite3 -cmd ".timeout 10000" "$db" \
    "INSERT INTO notiz VALUES ('2026-12-14 09:15:00', '$me', 'Einkauf', 'Brot', 0)"
stored() {
    sqlite3 -cmd ".timeout 10000" "$db" "SELECT \"Notiz\" FROM notiz WHERE \"Betref\" = '$1'"
}
stored_is() { [[ $(stored "$1") == "$2" ]]; }

xdotool mousemove "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))" click 1
e2e_wait 10 xdotool search --onlyvisible --name '^Zettlix$' || e2e_fail "no notes window"
window=$(xdotool search --onlyvisible --name '^Zettlix$' | head -n 1)
read -r wx wy _ _ <<<"$(e2e_geometry "$window")"
# The tree: root, "Offentlich", then the note. The toolbar: "Speichern" at x 27,
# "Ändern" at x 59, 24 pixels each, below the menu bar; "Speichern" lights up for the edit.
e2e_select_row $((wx + 80)) $((wy + 123))
save=$(e2e_pixels $((wx + 27)) $((wy + 24)) 24 24)
xdotool mousemove $((wx + 59 + 12)) $((wy + 36)) click 1
e2e_wait 10 e2e_changed "$save" $((wx + 27)) $((wy + 24)) 24 24 || e2e_fail "Ändern did not start an edit"
xdotool key ctrl+End
xdotool type " und Milch"
xdotool mousemove $((wx + 27 + 12)) $((wy + 36)) click 1
e2e_wait 5 stored_is Einkauf "Brot und Milch" ||
    e2e_fail "the toolbar's Speichern stored \"$(stored Einkauf)\""

# A new note: Tab from the subject into the text, and Tab out of it again to OK.
xdotool windowfocus --sync "$window" key ctrl+n
e2e_wait 10 xdotool search --onlyvisible --name '^Neu$' || e2e_fail "no new-note dialog"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Neu$' | head -n 1)" type "Tabulator"
xdotool key Tab
xdotool type "erste"
xdotool key Tab
xdotool key Return
e2e_wait 5 stored_is Tabulator "erste" || e2e_fail "Tab typed into the text: \"$(stored Tabulator)\""
kill "$ZETTLIX_PID"
echo "PASS: input"

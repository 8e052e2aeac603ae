#!/usr/bin/env bash
# Two copies of the program on one database: A deletes a note into the bin, B's icon
# blinks (A's does not); B restores the note from the bin, and A's icon blinks.
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1
DOCS=${2:-}

export XDG_DATA_HOME="$E2E_TMP/data"
db="$XDG_DATA_HOME/zettlix/Zettlix.db"

icon_of() { e2e_icon_of_pid "$1"; }
blinks() { e2e_pid_blinks "$1" "$2"; }
click_icon() { icon_of "$1" && xdotool mousemove "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))" click "$2"; }
notes_window() { xdotool search --all --onlyvisible --pid "$1" --name '^Zettlix$' 2>/dev/null | head -n 1; }
has_notes_window() { [[ -n $(notes_window "$1") ]]; }
count() { sqlite3 -cmd ".timeout 10000" "$db" "SELECT COUNT(*) FROM $1 WHERE \"Betref\" = 'Besprechung'"; }
# A function, so that every try of e2e_wait counts again.
counts() { [[ $(count "$1") == "$2" ]]; }

e2e_start_x
e2e_start_tray
XDG_CONFIG_HOME="$E2E_TMP/a" e2e_start_zettlix "$ZETTLIX" a
A=$ZETTLIX_PID
e2e_wait_tables "$db"
sqlite3 -cmd ".timeout 10000" "$db" "INSERT INTO notiz VALUES
    ('2026-12-14 09:15:00', 'anna', 'Besprechung', 'Raum 3, 10 Uhr', 0),
    ('2026-12-14 10:00:00', 'bert', 'Einkauf', 'Brot', 0)"
# B stands for another login of the same user (a runtime folder of its own): one copy per
# user and display would hand a second start on the same session over to A.
mkdir -m 700 "$E2E_TMP/b-runtime"
XDG_RUNTIME_DIR="$E2E_TMP/b-runtime" XDG_CONFIG_HOME="$E2E_TMP/b" e2e_start_zettlix "$ZETTLIX" b
B=$ZETTLIX_PID
e2e_wait_icons_of "$A" "$B"

# A opens its window (which stops A's blinking) and deletes "Besprechung".
click_icon "$A" 1
e2e_wait 10 has_notes_window "$A" || e2e_fail "A has no notes window"
window=$(notes_window "$A")
e2e_select_row 100 123 # Offentlich / Besprechung
e2e_menu "$A" "$window" alt+b l
e2e_wait 10 counts no_loe 1 || e2e_fail "the note did not reach the bin"
[[ $(count notiz) == 0 ]] || e2e_fail "the note stayed among the notes"
blinks "$B" 3 || e2e_fail "B's icon did not blink"
blinks "$A" 2 && e2e_fail "A's icon blinked at its own change"
e2e_menu "$A" "$window" alt+z b
e2e_wait 10 sh -c "! xdotool search --all --onlyvisible --pid $A --name '^Zettlix\$'" || e2e_fail "A's window stays"

# B opens its window, refreshes, and restores the note from the bin.
click_icon "$B" 1
e2e_wait 10 has_notes_window "$B" || e2e_fail "B has no notes window"
window=$(notes_window "$B")
xdotool windowfocus --sync "$window" key F5
[[ -n $DOCS ]] && import -window root -crop 454x367+0+0 +repage "$DOCS/notes-tree.png"
xdotool mousemove 100 64 click 1 # the tab "Papierkorb"
e2e_select_row 200 109 # its one note
[[ -n $DOCS ]] && import -window root -crop 454x367+0+0 +repage "$DOCS/notes-bin.png"
e2e_menu "$B" "$window" alt+b w
e2e_wait 10 counts notiz 1 || e2e_fail "the note was not restored"
[[ $(count no_loe) == 0 ]] || e2e_fail "the bin row stayed"
blinks "$A" 3 || e2e_fail "A's icon did not blink"
kill "$A" "$B"
echo "PASS: bin"

#!/usr/bin/env bash
# An edit with typed words on a desktop as people have it: Alt+F4 (the window manager's),
# F5 and the tray's "Beenden" each ask first, read here as a screen reader reads them;
# Escape keeps the edit with its words, Return saves them.
source "$(dirname "$0")/lib.sh"
e2e_desktop_session "$@"
ZETTLIX=$1

e2e_start_desktop openbox
e2e_start_zettlix_ready "$ZETTLIX" zettlix
me=$(id -un)
sqlite3 -cmd ".timeout 10000" "$db" \
    "INSERT INTO notiz VALUES ('2026-12-14 09:15:00', '$me', 'Einkauf', 'Brot', 0)"
stored_is() {
    [[ $(sqlite3 -cmd ".timeout 10000" "$db" "SELECT \"Notiz\" FROM notiz WHERE \"Betref\" = 'Einkauf'") == "$1" ]]
}
memo_is() { [[ $(e2e_atspi text Notiz) == "$1" ]]; }
asked() { e2e_atspi says "Ihre Änderungen an der Notiz „Einkauf“ sind nicht gespeichert."; }
not_asked() { ! asked; }
focus_in_text() { [[ $(e2e_atspi focused) == "text|Notiz" ]]; }

e2e_icon_of_pid "$ZETTLIX_PID"
xdotool mousemove "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))" click 1
e2e_wait 20 e2e_notes_window_shown || e2e_fail "no notes window"
read -r wx wy _ _ <<<"$(e2e_geometry "$(e2e_notes_window)")"
e2e_select_row $((wx + 80)) $((wy + 123))
xdotool mousemove $((wx + 59 + 12)) $((wy + 36)) click 1
e2e_wait 10 focus_in_text || e2e_fail "Ändern did not put the keyboard into the text"
xdotool key ctrl+End
xdotool type " getippt"
e2e_wait 10 memo_is "Brot getippt" || e2e_fail "typed: $(e2e_atspi text Notiz)"

# Alt+F4 asks; Escape keeps the window, the edit and the words.
xdotool key alt+F4
e2e_wait 10 asked || e2e_fail "Alt+F4 did not ask"
xdotool key Escape
e2e_wait 10 not_asked || e2e_fail "the question stays"
e2e_wait 10 focus_in_text || e2e_fail "the keyboard is not back in the text"
e2e_notes_window_shown || e2e_fail "the window closed"
memo_is "Brot getippt" || e2e_fail "the words are gone: $(e2e_atspi text Notiz)"

# F5 asks too; Escape again, and the words stay where they were typed.
xdotool key F5
e2e_wait 10 asked || e2e_fail "F5 did not ask"
xdotool key Escape
e2e_wait 10 not_asked || e2e_fail "the question stays"
memo_is "Brot getippt" || e2e_fail "F5 took the words: $(e2e_atspi text Notiz)"
stored_is Brot || e2e_fail "something was stored unasked"

# "Beenden" in the tray menu asks; Return saves, and the program ends.
xdotool type " und Milch"
e2e_wait 10 memo_is "Brot getippt und Milch" || e2e_fail "typed: $(e2e_atspi text Notiz)"
e2e_icon_of_pid "$ZETTLIX_PID"
e2e_tray_menu "$ZETTLIX_PID" "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))"
xdotool key b
e2e_wait 10 asked || e2e_fail "the tray's Beenden did not ask"
xdotool key Return
e2e_wait 10 sh -c "! kill -0 $ZETTLIX_PID 2>/dev/null" || e2e_fail "Beenden did not end the program"
wait "$ZETTLIX_PID" && status=0 || status=$?
((status == 0)) || e2e_fail "exit status $status"
stored_is "Brot getippt und Milch" || e2e_fail "the words were not saved"
echo "PASS: an edit's ending asks first"

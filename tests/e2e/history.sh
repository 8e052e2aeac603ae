#!/usr/bin/env bash
# A note's history by keys, read as a screen reader reads it: Ctrl+H on the note, the
# versions with who wrote them, the difference in words, and an earlier version brought
# back with its key. With E2E_SHOT_DIR set, the history window is kept there as
# history.png.
source "$(dirname "$0")/lib.sh"
e2e_desktop_session "$@"
ZETTLIX=$1

e2e_start_desktop openbox
e2e_start_zettlix_ready "$ZETTLIX" zettlix
sql() { sqlite3 -cmd ".timeout 10000" "$db" "$1"; }
# Written and changed by another program, which does not say who it is.
sql "INSERT INTO notiz (\"Zeitmarke\", \"Absender\", \"Betref\", \"Notiz\", \"Privat\") VALUES
     ('2026-12-14 09:00:00', 'bert', 'Besprechung', 'Raum 3, 10 Uhr', FALSE)" >/dev/null
sql "UPDATE notiz SET \"Notiz\" = 'Raum 4, 10 Uhr, mit Kuchen' WHERE \"Betref\" = 'Besprechung'" >/dev/null

focused_is() { [[ $(e2e_atspi focused) == "$1" ]]; }
text_is() { [[ $(e2e_atspi text "$1") == "$2" ]]; }
stored_is() { [[ $(sql "SELECT \"Notiz\" FROM notiz WHERE \"Betref\" = 'Besprechung'") == "$1" ]]; }

"$ZETTLIX" >/dev/null 2>&1 || e2e_fail "the second start failed"
e2e_wait 20 e2e_notes_window_shown || e2e_fail "no notes window"
e2e_wait 10 e2e_atspi has tree Notizen || e2e_fail "the window is not on the accessibility bus"
e2e_wait 10 focused_is "table cell|Zettlix" || e2e_fail "the keys are not in the tree: $(e2e_atspi focused)"
xdotool key End
e2e_wait 10 focused_is "table cell|Besprechung" || e2e_fail "End: the keys are at $(e2e_atspi focused)"

xdotool key ctrl+h
e2e_wait 10 e2e_atspi has tree Fassungen ||
    e2e_fail "Ctrl+H opened no history: $(e2e_atspi focused)"
rows=$(e2e_atspi cells tree Fassungen)
[[ $rows == *"unbekannt,Geändert,"*"unbekannt,Neu" ]] || e2e_fail "the versions read: $rows"
e2e_wait 10 text_is "Gewählte Fassung" "Raum 3, 10 Uhr" ||
    e2e_fail "the version chosen reads: $(e2e_atspi text 'Gewählte Fassung')"
text_is "Unterschied zur jetzigen Fassung" "Raum [-3][+4], 10 Uhr[+, mit Kuchen]" ||
    e2e_fail "the difference reads: $(e2e_atspi text 'Unterschied zur jetzigen Fassung')"
if [[ -n ${E2E_SHOT_DIR:-} ]]; then
    window=$(xdotool getactivewindow)
    sleep 0.5 # the repaint after the focus event
    read -r fx fy fw fh <<<"$(e2e_frame "$window")"
    e2e_shot "$E2E_SHOT_DIR/history.png" "$fx" "$fy" "$fw" "$fh"
fi

# Alt+W brings the version chosen back; the history then shows that save, by this user.
xdotool key alt+w
e2e_wait 10 stored_is "Raum 3, 10 Uhr" || e2e_fail "the version was not brought back"
rows_changed() { [[ $(e2e_atspi cells tree Fassungen) != "$rows" ]]; }
e2e_wait 10 rows_changed ||
    e2e_fail "the history did not show the new save"
[[ $(e2e_atspi cells tree Fassungen) == *",$(id -un),Geändert,"* ]] ||
    e2e_fail "the save brought back reads: $(e2e_atspi cells tree Fassungen)"
xdotool key Escape
e2e_wait 10 text_is Notiz "Raum 3, 10 Uhr" || e2e_fail "the window shows: $(e2e_atspi text Notiz)"
echo "PASS: the history as a screen reader reads it"

#!/usr/bin/env bash
# Searching by keys, read as a screen reader reads the window: Ctrl+F, a word, the tree of
# the notes found with their count, Enter to the first and its text, Esc back to all.
source "$(dirname "$0")/lib.sh"
e2e_desktop_session "$@"
ZETTLIX=$1

e2e_start_desktop openbox
e2e_start_zettlix_ready "$ZETTLIX" zettlix
sql() { sqlite3 -cmd ".timeout 10000" "$db" "$1"; }
# Written by others, as any program may: the index holds them.
sql "INSERT INTO notiz (\"Zeitmarke\", \"Absender\", \"Betref\", \"Notiz\", \"Privat\") VALUES
     ('2026-12-14 09:00:01', 'bert', 'Einkaufsliste', 'Käse, Brot und Milch', FALSE),
     ('2026-12-14 09:00:02', 'bert', 'Straße', 'Die Hauptstraße ist gesperrt', FALSE),
     ('2026-12-14 09:00:03', 'bert', 'Geheim', 'Käse für Bert allein', TRUE)" >/dev/null

focused_is() { [[ $(e2e_atspi focused) == "$1" ]]; }
rows_are() { [[ $(e2e_atspi cells tree Notizen) == "$1" ]]; }

"$ZETTLIX" >/dev/null 2>&1 || e2e_fail "the second start failed"
e2e_wait 20 e2e_notes_window_shown || e2e_fail "no notes window"
e2e_wait 10 e2e_atspi has tree Notizen || e2e_fail "the window is not on the accessibility bus"
e2e_wait 10 rows_are "Zettlix,Offentlich,Einkaufsliste,Straße" ||
    e2e_fail "the tree: $(e2e_atspi cells tree Notizen)"

xdotool key ctrl+f
e2e_wait 10 focused_is "text|Suchen" || e2e_fail "Ctrl+F: the keys are not in the field: $(e2e_atspi focused)"
xdotool type "kase"
e2e_wait 20 rows_are "Zettlix,Offentlich,Einkaufsliste" ||
    e2e_fail "kase: the tree reads $(e2e_atspi cells tree Notizen)"
e2e_wait 10 e2e_atspi says "1 Treffer" || e2e_fail "no count of the notes found"
xdotool key Return
text_is() { [[ $(e2e_atspi text Notiz) == "$1" ]]; }
e2e_wait 10 text_is "Käse, Brot und Milch" || e2e_fail "Enter did not show the note found: $(e2e_atspi text Notiz)"
focused_is "text|Suchen" || e2e_fail "Enter took the keys from the field: $(e2e_atspi focused)"

xdotool key Escape
e2e_wait 10 rows_are "Zettlix,Offentlich,Einkaufsliste,Straße" ||
    e2e_fail "Esc: the tree reads $(e2e_atspi cells tree Notizen)"
e2e_wait 10 focused_is "table cell|Einkaufsliste" || e2e_fail "Esc: the keys are at $(e2e_atspi focused)"
echo "PASS: the search as a screen reader reads it"

#!/usr/bin/env bash
# The notes window and its dialogs as a screen reader meets them, on a desktop with a
# window manager and the accessibility bus: every control a user can reach has a name;
# what the reader hears as the focus moves (the focus starts in the tree, Tab goes round
# the window and leaves the bin's grid, F8 goes to a marked note and says who changed
# it, the rename editor says what it renames); "Neu", "Optionen" and "Über" the same.
# accessibility.sh <zettlix> [<scale factor>]; with E2E_SHOT_DIR set, the window as F8
# leaves it is kept there as keyboard-scale-<factor>.png.
source "$(dirname "$0")/lib.sh"
e2e_desktop_session "$@"
ZETTLIX=$1
SCALE=${2:-1}
export QT_SCALE_FACTOR=$SCALE
((${SCALE%.*} < 2)) || E2E_SCREEN=1600x1200

e2e_start_desktop openbox
e2e_start_zettlix_ready "$ZETTLIX" zettlix
me=$(id -un)
# bert's note comes after the program started: it is marked as his change.
sqlite3 -cmd ".timeout 10000" "$db" "INSERT INTO notiz VALUES
    ('2026-12-14 09:15:00', '$me', 'Einkauf', 'Brot', 0),
    ('2026-12-14 10:00:00', 'bert', 'Besprechung', 'Raum 3', 0);
    INSERT INTO no_loe (Zeitmarke, Absender, Betref, Notiz, Privat)
    VALUES ('2026-12-13 08:00:00', '$me', 'Alt', 'Weg damit', 0)"

e2e_listen
no_dialog() { ! e2e_atspi has dialog "$1"; }
no_options() { ! e2e_atspi has check\ box "MessageBox anzeigen"; }
all_named() {
    local unnamed
    unnamed=$(e2e_atspi unnamed) || e2e_fail "$1: controls without a name: $unnamed"
}

xdotool mousemove $((ICON_X + ICON_W / 2)) $((ICON_Y + ICON_H / 2)) click 1
e2e_wait 10 e2e_atspi has tree Notizen || e2e_fail "no notes window"
window=$(xdotool search --onlyvisible --name '^Zettlix$' | head -n 1)
e2e_wait 10 e2e_heard_since 0 '|Notizen|\|^table cell|Zettlix|' || e2e_fail "the focus is not in the tree: $(e2e_heard_after 0)"
all_named "the notes window"

# F8: the marked note, and who changed it, without a mouse.
m=$(e2e_heard_mark)
xdotool key F8
e2e_wait 10 e2e_heard_since "$m" '^table cell|Besprechung|neu von ' ||
    e2e_fail "F8 did not say the change: $(e2e_heard_after "$m")"
if [[ -n ${E2E_SHOT_DIR:-} ]]; then
    sleep 0.5 # the repaint after the focus event
    read -r fx fy fw fh <<<"$(e2e_frame "$window")"
    e2e_shot "$E2E_SHOT_DIR/keyboard-scale-$SCALE.png" "$fx" "$fy" "$fw" "$fh"
fi

# Tab goes round the window and comes back: no trap.
m=$(e2e_heard_mark)
for _ in 1 2 3 4 5 6; do xdotool key Tab; done
e2e_wait 10 e2e_heard_since "$m" '^text|Notiz|' || e2e_fail "Tab does not reach the text: $(e2e_heard_after "$m")"
e2e_wait 10 e2e_heard_since "$m" '^page tab' || e2e_fail "Tab does not reach the pages: $(e2e_heard_after "$m")"
e2e_wait 10 e2e_heard_since "$m" '^label|.*von anderen geändert' ||
    e2e_fail "Tab does not reach the count: $(e2e_heard_after "$m")"

# The bin: Ctrl+PgDn goes straight into the grid, heard as nothing else on the way; Tab
# out of it and back.
m=$(e2e_heard_mark)
xdotool key shift+Tab
e2e_wait 10 e2e_heard_since "$m" '^text|Notiz|' || e2e_fail "Shift+Tab: $(e2e_heard_after "$m")"
m=$(e2e_heard_mark)
xdotool key ctrl+Next
e2e_wait 10 e2e_atspi has table Papierkorb || e2e_fail "Ctrl+PgDn did not show the bin"
e2e_wait 10 e2e_heard_since "$m" '^table cell|' || e2e_fail "Ctrl+PgDn: not in the grid: $(e2e_heard_after "$m")"
[[ $(e2e_heard_after "$m" | head -n 1) == "table cell|"* ]] ||
    e2e_fail "Ctrl+PgDn passed by other controls: $(e2e_heard_after "$m")"
all_named "the bin"
m=$(e2e_heard_mark)
xdotool key shift+Tab
e2e_wait 10 e2e_heard_since "$m" '^[a-z ]*|' || e2e_fail "Shift+Tab moved nowhere: $(e2e_heard_after "$m")"
m=$(e2e_heard_mark)
in_grid='^table cell|\|^table|Papierkorb|'
for _ in 1 2 3 4; do
    xdotool key Tab
    e2e_heard_since "$m" "$in_grid" && break
    sleep 0.3
done
e2e_wait 10 e2e_heard_since "$m" "$in_grid" || e2e_fail "Tab does not reach the grid: $(e2e_heard_after "$m")"
m=$(e2e_heard_mark)
xdotool key Tab
e2e_wait 10 e2e_heard_since "$m" '^[a-z ]*|' || e2e_fail "Tab moved nowhere: $(e2e_heard_after "$m")"
e2e_heard_after "$m" | grep -q "$in_grid" && e2e_fail "Tab stays in the grid: $(e2e_heard_after "$m")"
m=$(e2e_heard_mark)
xdotool key ctrl+Prior
e2e_wait 10 e2e_heard_since "$m" '^tree|Notizen|\|^table cell|\(Zettlix\|Offentlich\|Einkauf\|Besprechung\)|' ||
    e2e_fail "Ctrl+PgUp: the keys are not in the tree: $(e2e_heard_after "$m")"

# The rename editor says what it renames.
xdotool key Home Down Down
m=$(e2e_heard_mark)
xdotool key F2
e2e_wait 10 e2e_heard_since "$m" '^text|Neuer Name für „' || e2e_fail "the rename editor is not heard: $(e2e_heard_after "$m")"
xdotool key Escape

# A note deleted on the notes page moves the hidden bin, which says nothing of it.
m=$(e2e_heard_mark)
e2e_menu "$ZETTLIX_PID" "$window" alt+b l
e2e_wait 10 e2e_heard_since "$m" '^table cell|Zettlix|' || e2e_fail "Löschen: $(e2e_heard_after "$m")"
e2e_heard_after "$m" | grep -q '^table cell|[0-9]' && e2e_fail "the hidden bin was heard: $(e2e_heard_after "$m")"

# The dialogs.
m=$(e2e_heard_mark)
xdotool key ctrl+n
e2e_wait 10 e2e_heard_since "$m" '^text|Betreff|' || e2e_fail "Neu: the subject is not heard: $(e2e_heard_after "$m")"
all_named "Neu"
xdotool key Escape
e2e_wait 10 no_dialog Neu || e2e_fail "Escape did not close Neu"
e2e_menu "$ZETTLIX_PID" "$window" alt+z o
e2e_wait 10 e2e_atspi has check\ box "MessageBox anzeigen" || e2e_fail "no options dialog"
all_named "Optionen"
xdotool key Return
# Keys typed while the dialog is still closing would go to it.
e2e_wait 10 no_options || e2e_fail "Return did not close Optionen"
e2e_menu "$ZETTLIX_PID" "$window" alt+question Udiaeresis
e2e_wait 10 e2e_atspi has label "Die Zettlix-Entwickler" || e2e_fail "no About box"
all_named "Über"
xdotool key Return
echo "PASS: accessibility"

#!/usr/bin/env bash
# Every command of the notes window and its dialogs with the keys alone (xdotool key, no
# mouse), on a desktop with a window manager: a second start opens the window, and each
# command's result is checked in the database. keyboard.sh <zettlix> sqlite|postgresql
# [<source folder>]
source "$(dirname "$0")/lib.sh"
e2e_desktop_session "$@"
ZETTLIX=$1
ENGINE=${2:-sqlite}
ROOT=${3:-}
me=$(id -un)

if [[ $ENGINE == postgresql ]]; then
    [[ -n ${ZETTLIX_TEST_PGHOST:-} ]] || e2e_fail "no test server"
    db="zettlix_keys_$$"
    admin=(-h "$ZETTLIX_TEST_PGHOST" -U postgres)
    trap 'psql -X -q "${admin[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1; e2e_cleanup' EXIT
    psql -X -q "${admin[@]}" -d postgres -c "CREATE DATABASE $db"
    "$ROOT/scripts/zettlix-pg-setup" "$db" "${admin[@]}" >/dev/null
    "$ROOT/scripts/zettlix-pg-adduser" "$me" "${admin[@]}" >/dev/null 2>&1 || true
    export XDG_CONFIG_HOME=$E2E_TMP/config
    mkdir -p "$XDG_CONFIG_HOME/zettlix"
    printf '[Zettlix]\nEngine=postgresql\nConnection=host=%s dbname=%s\n' "$ZETTLIX_TEST_PGHOST" "$db" \
        >"$XDG_CONFIG_HOME/zettlix/aliases.conf"
    sql() { psql -X -q -A -t "${admin[@]}" -d "$db" -c "$1"; }
fi

e2e_start_desktop openbox
e2e_listen
e2e_start_zettlix "$ZETTLIX" zettlix
e2e_wait_icon
if [[ $ENGINE == sqlite ]]; then
    file="$XDG_DATA_HOME/zettlix/Zettlix.db"
    e2e_wait_tables "$file"
    sql() { sqlite3 -cmd ".timeout 10000" "$file" "$1"; }
fi
# Another user's note, written after the program started: it is marked.
sql "INSERT INTO notiz (\"Zeitmarke\", \"Absender\", \"Betref\", \"Notiz\", \"Privat\")
     VALUES ('2026-12-14 10:00:00', 'bert', 'Besprechung', 'Raum 3', FALSE)" >/dev/null

count() { sql "SELECT count(*) FROM $1 WHERE \"Betref\" = '$2'"; }
text_of() { sql "SELECT \"Notiz\" FROM notiz WHERE \"Betref\" = '$1'"; }
is() { [[ $("${@:2}") == "$1" ]]; }
focused_is() { [[ $(e2e_atspi focused) == "$1" ]]; }
focus_in_grid() { [[ $(e2e_atspi focused) == table\ cell\|* ]]; }
active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$(e2e_notes_window)" ]]; }
focus_in_tree() {
    case $(e2e_atspi focused) in "tree|Notizen" | "table cell|"*) return 0 ;; esac
    return 1
}
dialog_shown() { e2e_atspi has dialog "$1"; }
no_dialog() { ! dialog_shown "$1"; }
# Chooses from the window's menu bar: the menu's key with Alt, then the item's key.
# Keys go to the active window: one typed as a dialog closes, before the window manager
# has given the window back its focus, is lost, and is typed again.
menu() {
    local wait
    for wait in 3 10; do
        e2e_wait 10 active || e2e_fail "the window is not active: $(xdotool getactivewindow)"
        xdotool key "$1"
        e2e_wait "$wait" e2e_menu_shown "$ZETTLIX_PID" && break
    done
    e2e_menu_shown "$ZETTLIX_PID" || e2e_fail "the menu $1 did not open"
    xdotool key "$2"
    e2e_wait 10 e2e_no_menu_shown "$ZETTLIX_PID" || e2e_fail "the menu $1 stays open after $2"
}
# Goes to a note of the tree by typing the start of its subject.
go_to() {
    xdotool type "$1"
    e2e_wait 10 focused_is "table cell|$2" || e2e_fail "typing $1 did not reach $2: $(e2e_atspi focused)"
}

# A second start opens the running copy's window, with the keys in the tree.
"$ZETTLIX" >/dev/null 2>&1 || e2e_fail "the second start failed"
e2e_wait 20 e2e_notes_window_shown || e2e_fail "no notes window"
e2e_wait 10 e2e_atspi has tree Notizen || e2e_fail "the window is not on the accessibility bus"
e2e_wait 10 focus_in_tree || e2e_fail "the keys are not in the tree: $(e2e_atspi focused)"
e2e_wait 10 active || e2e_fail "the window is not active: $(xdotool getactivewindow) vs $(e2e_notes_window)"

# Neu: the subject has the keys; Tab to the text, Tab to OK, Return.
xdotool key ctrl+n
e2e_wait 10 focused_is "text|Betreff" || e2e_fail "Neu: the keys are not in the subject: $(e2e_atspi focused)"
xdotool type "Einkauf"
xdotool key Tab
xdotool type "Brot"
xdotool key Tab Return
e2e_wait 10 is Brot text_of Einkauf || e2e_fail "Neu did not write the note"
e2e_wait 10 no_dialog Neu || e2e_fail "Neu stays open"

# Ändern from the menu, typing, Ctrl+S.
e2e_wait 10 focus_in_tree || e2e_fail "the keys are not back in the tree: $(e2e_atspi focused)"
go_to Ein Einkauf
menu alt+b adiaeresis
e2e_wait 10 focused_is "text|Notiz" || e2e_fail "Ändern: the keys are not in the text: $(e2e_atspi focused)"
xdotool key ctrl+End
xdotool type " und Milch"
xdotool key ctrl+s
e2e_wait 10 is "Brot und Milch" text_of Einkauf || e2e_fail "Ctrl+S did not store: $(text_of Einkauf)"

# Abbrechen from the menu throws the typed words away, as asked.
e2e_wait 10 focus_in_tree || e2e_fail "Speichern did not put the keys into the tree"
go_to Ein Einkauf
menu alt+b adiaeresis
e2e_wait 10 focused_is "text|Notiz" || e2e_fail "Ändern: the keys are not in the text: $(e2e_atspi focused)"
xdotool key ctrl+End
xdotool type " und weg"
e2e_wait 10 is "Brot und Milch und weg" e2e_atspi text Notiz || e2e_fail "typed: $(e2e_atspi text Notiz)"
menu alt+b b
e2e_wait 10 is "Brot und Milch" e2e_atspi text Notiz || e2e_fail "Abbrechen: $(e2e_atspi text Notiz)"
is "Brot und Milch" text_of Einkauf || e2e_fail "Abbrechen stored: $(text_of Einkauf)"

# Rename with F2.
xdotool key shift+Tab
e2e_wait 10 focus_in_tree || e2e_fail "Shift+Tab did not put the keys into the tree: $(e2e_atspi focused)"
go_to Ein Einkauf
m=$(e2e_heard_mark)
xdotool key F2
e2e_wait 10 e2e_heard_since "$m" "^text|Neuer Name für „Einkauf“" || e2e_fail "F2: $(e2e_heard_after "$m")"
xdotool key ctrl+a
xdotool type "Wocheneinkauf"
xdotool key Return
e2e_wait 10 is 1 count notiz Wocheneinkauf || e2e_fail "F2 did not rename"

# F8: the note bert wrote.
xdotool key F8
e2e_wait 10 focused_is "table cell|Besprechung" || e2e_fail "F8: $(e2e_atspi focused)"

# Löschen from the menu; restore from the bin; Löschen there removes it for good.
go_to Woc Wocheneinkauf
menu alt+b l
e2e_wait 10 is 1 count no_loe Wocheneinkauf || e2e_fail "Löschen did not move the note to the bin"
xdotool key ctrl+Next
e2e_wait 10 e2e_atspi has table Papierkorb || e2e_fail "Ctrl+PgDn did not show the bin"
e2e_wait 10 focus_in_grid || e2e_fail "the keys are not in the grid: $(e2e_atspi focused)"
# The bin's context menu opens by the menu key too, standing on its first command.
m=$(e2e_heard_mark)
xdotool key Menu
e2e_wait 10 e2e_menu_shown "$ZETTLIX_PID" || e2e_fail "no context menu by the menu key"
e2e_wait 10 e2e_heard_since "$m" '^menu item|Löschen|' || e2e_fail "the menu is not heard: $(e2e_heard_after "$m")"
xdotool key Escape
e2e_wait 10 e2e_no_menu_shown "$ZETTLIX_PID" || e2e_fail "Escape did not close the context menu"
menu alt+b w
e2e_wait 10 is 1 count notiz Wocheneinkauf || e2e_fail "Wiederherstellen did not restore"
e2e_wait 10 is 0 count no_loe Wocheneinkauf || e2e_fail "the note stays in the bin"
xdotool key ctrl+Prior
e2e_wait 10 focus_in_tree || e2e_fail "Ctrl+PgUp: $(e2e_atspi focused)"
go_to Woc Wocheneinkauf
menu alt+b l
e2e_wait 10 is 1 count no_loe Wocheneinkauf || e2e_fail "the second Löschen did not move the note"
xdotool key ctrl+Next
e2e_wait 10 e2e_atspi has table Papierkorb || e2e_fail "Ctrl+PgDn did not show the bin"
menu alt+b l
e2e_wait 10 is 0 count no_loe Wocheneinkauf || e2e_fail "Löschen in the bin did not remove the note"
xdotool key F5
xdotool key ctrl+Prior
e2e_wait 10 focus_in_tree || e2e_fail "Ctrl+PgUp: $(e2e_atspi focused)"

# Optionen: Tab to the check box, Space, Return.
menu alt+z o
e2e_wait 10 dialog_shown Optionen || e2e_fail "no options dialog"
for _ in 1 2 3 4; do
    focused_is "check box|MessageBox anzeigen" && break
    xdotool key Tab
    sleep 0.2
done
e2e_wait 5 focused_is "check box|MessageBox anzeigen" || e2e_fail "Tab does not reach the check box"
xdotool key space Return
e2e_wait 10 no_dialog Optionen || e2e_fail "Return did not close the options"
grep -q '^MessageBox=1' "$XDG_CONFIG_HOME/Zettlix.ini" || e2e_fail "the option was not written"

# Über: Return closes it.
menu alt+question Udiaeresis
e2e_wait 10 dialog_shown Info || e2e_fail "no About box"
xdotool key Return
e2e_wait 10 no_dialog Info || e2e_fail "Return did not close the About box"

# Beenden closes the window; the program stays in the tray.
menu alt+z b
e2e_wait 10 e2e_notes_window_gone || e2e_fail "Beenden did not close the window"
kill -0 "$ZETTLIX_PID" || e2e_fail "the program ended"
echo "PASS: every command by keys ($ENGINE)"

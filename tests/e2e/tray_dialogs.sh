#!/usr/bin/env bash
# The tray icon keeps answering while a dialog of the program is open: with the About
# dialog open a right click shows the menu and "Beenden" ends the program; with the
# change message box open a left click stops the blinking and opens the notes window.
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1

e2e_start_x
e2e_start_tray
export XDG_CONFIG_HOME=$E2E_TMP/config
mkdir -p "$XDG_CONFIG_HOME"
printf '[Datenbank]\nMessageBox=1\n' >"$XDG_CONFIG_HOME/Zettlix.ini"
e2e_start_zettlix_ready "$ZETTLIX" zettlix
cx=$((ICON_X + ICON_W / 2))
cy=$((ICON_Y + ICON_H / 2))
shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# Another user's change: the icon blinks and the message box opens.
sqlite3 -cmd ".timeout 10000" "$db" \
    "INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'bert', 'Neu von Bert', 'x', 0)"
e2e_wait 10 shown 'Änderungen \.\.\.' || e2e_fail "no message box for the change"
e2e_pid_blinks "$ZETTLIX_PID" 5 || e2e_fail "the icon does not blink"
# A left click on the icon while the box is open: blinking stops, the window opens.
e2e_icon_of_pid "$ZETTLIX_PID"
xdotool mousemove "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))" click 1
e2e_wait 10 shown Zettlix || e2e_fail "no notes window from a click while the box is open"
sleep 1.2
e2e_pid_blinks "$ZETTLIX_PID" 2 && e2e_fail "the icon still blinks after the click"
# The box and the window are closed again.
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Änderungen \.\.\.$' | head -n 1)" key Return
e2e_wait 5 sh -c "! xdotool search --onlyvisible --name '^Änderungen \.\.\.\$'" || e2e_fail "the box stays"
e2e_menu "$ZETTLIX_PID" "$(xdotool search --onlyvisible --name '^Zettlix$' | head -n 1)" alt+z b
e2e_wait 5 sh -c "! xdotool search --onlyvisible --name '^Zettlix\$'" || e2e_fail "the window stays"

# The About dialog from the tray menu; while it is open the menu still comes, and
# "Beenden" closes the dialog and ends the program.
e2e_icon_of_pid "$ZETTLIX_PID"
cx=$((ICON_X + ICON_W / 2))
cy=$((ICON_Y + ICON_H / 2))
e2e_tray_menu "$ZETTLIX_PID" "$cx" "$cy"
xdotool key Down Return
e2e_wait 5 shown Info || e2e_fail "no About dialog"
e2e_tray_menu "$ZETTLIX_PID" "$cx" "$cy"
xdotool key b
e2e_wait 10 sh -c "! kill -0 $ZETTLIX_PID 2>/dev/null" || e2e_fail "Beenden did not end the program"
wait "$ZETTLIX_PID" && status=0 || status=$?
((status == 0)) || e2e_fail "exit status $status"
echo "PASS: tray with dialogs"

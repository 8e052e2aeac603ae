#!/usr/bin/env bash
# The tray icon on a real X server with a real tray host: it docks with its tip, shows
# no window of its own, pops up its menu on a right click (below the icon on a panel at
# the top of the screen), opens exactly one About
# dialog, and "Beenden" ends the program and removes the icon.
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1

e2e_start_x
e2e_start_tray
e2e_start_zettlix "$ZETTLIX" zettlix
e2e_wait_icon

# Docked inside the panel, and nothing else of ours is shown.
read -r px py pw ph <<<"$(e2e_geometry "$(xdotool search --onlyvisible --name '^panel$' | head -n 1)")"
((ICON_X >= px && ICON_X + ICON_W <= px + pw && ICON_Y >= py && ICON_Y + ICON_H <= py + ph)) ||
    e2e_fail "icon at $ICON_X,$ICON_Y is not inside the panel at $px,$py ${pw}x$ph"
[[ $(e2e_windows | wc -l) == 1 ]] || e2e_fail "the program shows a window of its own"
grep -q "no notification area" "$E2E_TMP/zettlix.log" && e2e_fail "tray reported missing"

# The icon shows the note pad: its cyan sheet.
e2e_shot "$E2E_TMP/icon.png" "$ICON_X" "$ICON_Y" "$ICON_W" "$ICON_H"
(($(e2e_count_colour "$E2E_TMP/icon.png" '#00FFFF') > 50)) || e2e_fail "the icon is not the note pad"

# The tip: resting on the icon shows a tool tip window of ours.
cx=$((ICON_X + ICON_W / 2))
cy=$((ICON_Y + ICON_H / 2))
xdotool mousemove "$cx" "$cy"
sleep 0.3
xdotool mousemove "$((cx + 1))" "$cy"
e2e_wait 5 e2e_windows_at_least 2 || e2e_fail "no tool tip over the icon"
tip=$(e2e_windows | grep -vx "$ICON" | head -n 1)
read -r tx ty tw th <<<"$(e2e_geometry "$tip")"
e2e_shot "$E2E_TMP/tip.png" "$tx" "$ty" "$tw" "$th"
xdotool mousemove 10 700
e2e_wait 5 e2e_windows_exactly 1 || e2e_fail "the tool tip stays"

# Right click: the menu; Escape closes it.
xdotool mousemove "$cx" "$cy" click 3
e2e_wait 5 e2e_windows_at_least 2 || e2e_fail "no menu on a right click"
menu=$(e2e_windows | grep -vx "$ICON" | head -n 1)
read -r mx my mw mh <<<"$(e2e_geometry "$menu")"
((mw > 40 && mh > 30)) || e2e_fail "menu of ${mw}x$mh"
# The panel is at the top: no room for the menu 20 pixels above the mouse, so it opens
# below the icon, never over it, and a second click lands on the icon.
((my >= ICON_Y + ICON_H)) ||
    e2e_fail "menu at $mx,$my covers the icon at $ICON_X,$ICON_Y ${ICON_W}x$ICON_H"
xdotool key Escape
e2e_wait 5 e2e_windows_exactly 1 || e2e_fail "Escape did not close the menu"

# "Über ...": exactly one About dialog, also when asked for again.
e2e_tray_menu "$ZETTLIX_PID" "$cx" "$cy"
xdotool key Down Return
e2e_wait 5 xdotool search --onlyvisible --name '^Info$' || e2e_fail "no About dialog"
about=$(xdotool search --onlyvisible --name '^Info$')
# The icon answers while the dialog is open; "Über ..." again opens no second one.
e2e_tray_menu "$ZETTLIX_PID" "$cx" "$cy"
xdotool key Down Return
e2e_wait 5 e2e_no_menu_shown "$ZETTLIX_PID" || e2e_fail "the menu stays"
sleep 0.5 # a second dialog would show by now
[[ $(xdotool search --onlyvisible --name '^Info$' | wc -l) == 1 ]] || e2e_fail "a second About dialog"
read -r ax ay aw ah <<<"$(e2e_geometry "$about")"
((aw == 327 && ah == 216)) || e2e_fail "About dialog of ${aw}x$ah"
xdotool mousemove "$((ax + 232 + 40))" "$((ay + 176 + 12))" click 1
e2e_wait 5 sh -c "! xdotool search --onlyvisible --name '^Info\$'" || e2e_fail "OK did not close About"
kill -0 "$ZETTLIX_PID" || e2e_fail "closing About ended the program"

# "Beenden" ends the program and the icon is gone.
e2e_tray_menu "$ZETTLIX_PID" "$cx" "$cy"
xdotool key b
e2e_wait 10 sh -c "! kill -0 $ZETTLIX_PID 2>/dev/null" || e2e_fail "Beenden did not end the program"
wait "$ZETTLIX_PID" && status=0 || status=$?
((status == 0)) || e2e_fail "exit status $status"
[[ -z $(e2e_windows) ]] || e2e_fail "the icon is still there"
echo "PASS: tray"

#!/usr/bin/env bash
# The notes window from the tray icon: a left click opens it with the user's notes, a
# second click opens no second window, the tray menu still works while it is open, and
# closing it writes "Position" to Zettlix.ini.
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1
SHOT=${2:-}

windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
window_named_count_is() { (($(windows_named "$1") == $2)); }

e2e_start_x
e2e_start_tray
e2e_start_zettlix_ready "$ZETTLIX" zettlix
me=$(id -un)
sqlite3 -cmd ".timeout 10000" "$db" "INSERT INTO notiz VALUES
    ('2026-12-14 09:15:00', '$me', 'Einkaufsliste', 'Brot, Milch, Käse', 0),
    ('2026-12-14 10:00:00', 'bert', 'Besprechung am Montag', 'Raum 3, 10 Uhr', 0),
    ('2026-12-15 08:00:00', '$me', 'Urlaubsplanung', 'nur für mich', 1),
    ('2026-12-15 08:30:00', 'bert', 'Berts Geheimnis', 'nicht für dich', 1)"
cx=$((ICON_X + ICON_W / 2))
cy=$((ICON_Y + ICON_H / 2))

xdotool mousemove "$cx" "$cy" click 1
e2e_wait 10 window_named_count_is Zettlix 1 || e2e_fail "no notes window"
window=$(xdotool search --onlyvisible --name '^Zettlix$' | head -n 1)
read -r wx wy ww wh <<<"$(e2e_geometry "$window")"
((wx == 0 && wy == 0 && ww == 454 && wh == 367)) || e2e_fail "window at $wx,$wy ${ww}x$wh"
# Select the first note so that the picture shows its text.
e2e_select_row $((wx + 80)) $((wy + 141))
import -window root -crop "${ww}x${wh}+$wx+$wy" +repage "$E2E_TMP/window.png"
[[ -n $SHOT ]] && cp "$E2E_TMP/window.png" "$SHOT"

# A second click only focuses the window; a second window would show within a second.
xdotool mousemove "$cx" "$cy" click 1
sleep 1
window_named_count_is Zettlix 1 || e2e_fail "a second notes window"

# The tray menu still shows.
e2e_tray_menu "$ZETTLIX_PID" "$cx" "$cy"
xdotool key Escape
e2e_wait 5 e2e_no_menu_shown "$ZETTLIX_PID" || e2e_fail "Escape did not close the tray menu"

# "Beenden" of the window's menu closes it and writes the position.
e2e_menu "$ZETTLIX_PID" "$window" alt+z b
e2e_wait 5 window_named_count_is Zettlix 0 || e2e_fail "the window did not close"
# The keys are written one after another as the window closes: each is waited for.
e2e_wait 5 grep -q '^\[Position\]$' "$XDG_CONFIG_HOME/Zettlix.ini" || e2e_fail "no Position written"
e2e_wait 5 grep -q '^BreiteTreeView=152$' "$XDG_CONFIG_HOME/Zettlix.ini" ||
    e2e_fail "no tree width written"
e2e_wait 5 grep -q '^Width=454$' "$XDG_CONFIG_HOME/Zettlix.ini" || e2e_fail "no width written"
kill -0 "$ZETTLIX_PID" || e2e_fail "closing the window ended the program"
[[ $(e2e_windows | wc -l) == 1 ]] || e2e_fail "the icon is gone"
kill "$ZETTLIX_PID"
echo "PASS: notes"

#!/usr/bin/env bash
# The tray icon on a panel that speaks StatusNotifierItem (Xfce's status tray) under a
# session bus of its own: the program, started before the panel, registers once the
# panel is there and offers its picture at sizes above 32 pixels too; the panel shows
# the program's menu on a right click; a left click opens the notes window; a foreign
# change makes the panel's icon blink; the icon comes back when the panel restarts;
# "Beenden" ends the program. Then on an XEmbed tray the program pops its menu up
# itself, once, 20 pixels above the mouse.
if [[ -z ${E2E_SESSION_BUS:-} ]]; then
    # The panel's settings daemon starts from the bus and takes its folders from the
    # bus's environment, so they are set before the bus starts.
    export E2E_SESSION_BUS=1 E2E_TMP=$(mktemp -d)
    export XDG_CONFIG_HOME=$E2E_TMP/config XDG_DATA_HOME=$E2E_TMP/data
    exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1

# A panel along the top edge with nothing but the status tray.
mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml" "$XDG_DATA_HOME"
cat >"$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML

start_panel() {
    xfce4-panel --disable-wm-check >>"$E2E_TMP/panel.log" 2>&1 &
    PANEL=$!
    E2E_PIDS+=($PANEL)
}
stop_panel() {
    xfce4-panel --quit >/dev/null 2>&1 || kill "$PANEL"
    wait "$PANEL" 2>/dev/null || true
    e2e_wait 10 sh -c "! pgrep -f 'panel/wrapper' >/dev/null" || pkill -f 'panel/wrapper' || true
}
watcher() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}
items() { watcher RegisteredStatusNotifierItems | grep -o "[:a-zA-Z0-9._-]*/StatusNotifierItem" || true; }
registered() { [[ -n $(items) ]]; }
not_registered() { [[ -z $(items) ]]; }
# The status tray's window in the panel, where the item's icon is drawn.
tray_window() {
    local id x y w h
    for id in $(xdotool search --onlyvisible --name '^wrapper' 2>/dev/null); do
        read -r x y w h <<<"$(e2e_geometry "$id")"
        ((y >= 0 && h >= 16 && h <= 40)) && { echo "$x $y $w $h"; return 0; }
    done
    return 1
}
panel_shows() { # <colour>: the tray window shows that colour
    local x y w h
    read -r x y w h <<<"$(tray_window)" || return 1
    e2e_shot "$E2E_TMP/panel.png" "$x" "$y" "$w" "$h"
    (($(e2e_count_colour "$E2E_TMP/panel.png" "$1") > 40))
}
# The pictures the item offers its host over the bus, one "width height" a line.
offered_sizes() {
    local item
    item=$(items | head -n 1)
    gdbus call --session --dest "${item%%/*}" --object-path /StatusNotifierItem --method \
        org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem IconPixmap |
        grep -oE "\([0-9]+, [0-9]+, (\[|b')" | grep -oE '[0-9]+, [0-9]+' | tr -d ,
}
menu_text() {
    local item service path
    item=$(items | head -n 1)
    service=${item%%/*}
    path=$(gdbus call --session --dest "$service" --object-path /StatusNotifierItem --method \
        org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu | grep -o "'/[^']*'" | tr -d "'")
    gdbus call --session --dest "$service" --object-path "$path" \
        --method com.canonical.dbusmenu.GetLayout 0 -- -1 '[]'
}

e2e_start_x
db="$XDG_DATA_HOME/zettlix/Zettlix.db"

# Started before any panel: it says so and waits.
e2e_start_zettlix "$ZETTLIX" zettlix
e2e_wait 10 grep -q "no notification area" "$E2E_TMP/zettlix.log" ||
    e2e_fail "the missing tray was not reported"
start_panel
e2e_wait 20 registered || e2e_fail "no StatusNotifierItem registered after the panel started"
e2e_icon_of_pid "$ZETTLIX_PID" && e2e_fail "an XEmbed icon beside the StatusNotifierItem"
[[ $(items | wc -l) == 1 ]] || e2e_fail "items: $(items)"
menu=$(menu_text)
[[ $menu == *"_Über ..."* && $menu == *"_Beenden"* ]] || e2e_fail "exported menu: $menu"
e2e_wait 10 panel_shows '#00FFFF' || e2e_fail "the panel does not show the note pad"
# A panel at a scale factor of 2 asks for more than 32 pixels; it finds them drawn at
# that size, not only a 32 pixel picture to enlarge.
sizes=$(offered_sizes)
awk '$1 > 32 && $1 == $2 {found = 1} END {exit !found}' <<<"$sizes" ||
    e2e_fail "no picture above 32 pixels offered: $(echo $sizes)"
read -r tx ty tw th <<<"$(tray_window)"
cx=$((tx + tw / 2))
cy=$((ty + th / 2))

# A left click opens the notes window; its menu closes it again.
e2e_wait_tables "$db"
xdotool mousemove "$cx" "$cy" click 1
e2e_wait 10 xdotool search --onlyvisible --name '^Zettlix$' || e2e_fail "no notes window from a left click"
e2e_menu "$ZETTLIX_PID" "$(xdotool search --onlyvisible --name '^Zettlix$' | head -n 1)" alt+z b
e2e_wait 10 sh -c "! xdotool search --onlyvisible --name '^Zettlix\$'" || e2e_fail "the window stays"
# A host's Activate call is answered at once, though the window it opens stays open.
item=$(items | head -n 1)
gdbus call --session --timeout 5 --dest "${item%%/*}" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null ||
    e2e_fail "an Activate call got no answer while the notes window was open"
e2e_wait 10 xdotool search --onlyvisible --name '^Zettlix$' || e2e_fail "no notes window from Activate"
e2e_menu "$ZETTLIX_PID" "$(xdotool search --onlyvisible --name '^Zettlix$' | head -n 1)" alt+z b
e2e_wait 10 sh -c "! xdotool search --onlyvisible --name '^Zettlix\$'" || e2e_fail "the window stays"

# Another user's change: the panel's icon alternates between the two pictures.
sqlite3 -cmd ".timeout 10000" "$db" \
    "INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'bert', 'Neu von Bert', 'x', 0)"
e2e_wait 10 panel_shows '#804000' || e2e_fail "the panel's icon does not blink"
e2e_wait 5 panel_shows '#00FFFF' || e2e_fail "the panel's icon does not blink back"
xdotool mousemove "$cx" "$cy" click 1 # stops the blinking, opens the window
e2e_wait 10 xdotool search --onlyvisible --name '^Zettlix$' || e2e_fail "no notes window"
e2e_menu "$ZETTLIX_PID" "$(xdotool search --onlyvisible --name '^Zettlix$' | head -n 1)" alt+z b

# The panel restarts: the icon comes back.
stop_panel
e2e_wait 10 sh -c "! gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path / >/dev/null 2>&1" ||
    e2e_fail "the old panel's watcher stays"
start_panel
e2e_wait 20 registered || e2e_fail "the icon did not come back with the panel"
e2e_wait 10 panel_shows '#00FFFF' || e2e_fail "the restarted panel does not show the note pad"

# A host that asks the item for its menu with a ContextMenu call gets the same menu.
item=$(items | head -n 1)
gdbus call --session --dest "${item%%/*}" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.ContextMenu 200 200 >/dev/null
e2e_wait 10 e2e_menu_shown "$ZETTLIX_PID" || e2e_fail "no menu on a ContextMenu call"
xdotool key Escape
e2e_wait 10 e2e_no_menu_shown "$ZETTLIX_PID" || e2e_fail "Escape did not close the menu"

# A right click: the panel shows the program's menu, not one of the program's windows;
# "Beenden" ends the program and its item goes away.
read -r tx ty tw th <<<"$(tray_window)"
panel_menu() { pgrep -f 'panel/wrapper' | while read -r pid; do e2e_menu_shown "$pid" && echo yes; done | grep -q yes; }
for wait in 2 5 10; do
    xdotool mousemove "$((tx + tw / 2))" "$((ty + th / 2))" click 3
    e2e_wait "$wait" panel_menu && break
done
panel_menu || e2e_fail "no menu from the panel on a right click"
e2e_menu_shown "$ZETTLIX_PID" && e2e_fail "the program popped up a menu of its own too"
xdotool key b
e2e_wait 10 sh -c "! kill -0 $ZETTLIX_PID 2>/dev/null" || e2e_fail "Beenden did not end the program"
wait "$ZETTLIX_PID" && status=0 || status=$?
((status == 0)) || e2e_fail "exit status $status"
e2e_wait 10 not_registered || e2e_fail "the item stays registered: $(items)"
stop_panel

# An XEmbed tray (trayer, away from the screen's edges) and no StatusNotifierItem host:
# the program's own menu, once, 20 pixels above the mouse.
start_trayer() {
    trayer --edge top --distance 300 --align center --widthtype pixel --width 160 --heighttype pixel \
        --height 32 --transparent false --tint 0xc0c0c0 --expand false --SetDockType true \
        >>"$E2E_TMP/trayer.log" 2>&1 &
    TRAYER=$!
    E2E_PIDS+=($TRAYER)
}
start_trayer
e2e_start_zettlix "$ZETTLIX" xembed
e2e_wait_icon
registered && e2e_fail "a StatusNotifierItem without a host"
cx=$((ICON_X + ICON_W / 2))
cy=$((ICON_Y + ICON_H / 2))
e2e_tray_menu "$ZETTLIX_PID" "$cx" "$cy"
menus=0
for id in $(xdotool search --all --onlyvisible --pid "$ZETTLIX_PID" 2>/dev/null); do
    read -r mx my mw mh <<<"$(e2e_geometry "$id")"
    ((mw > 40 && mh > 30)) || continue
    ((++menus))
    ((mx == cx && my == cy - 20)) || e2e_fail "menu at $mx,$my for a click at $cx,$cy"
done
((menus == 1)) || e2e_fail "$menus menus for one right click"
xdotool key Escape
e2e_wait 10 e2e_no_menu_shown "$ZETTLIX_PID" || e2e_fail "Escape did not close the menu"

# The tray restarts: the icon docks again, and "Beenden" still ends the program.
kill "$TRAYER"
wait "$TRAYER" 2>/dev/null || true
e2e_wait 10 sh -c "! xdotool search --onlyvisible --name '^panel\$'" || e2e_fail "trayer stays"
start_trayer
e2e_wait_icon 30
e2e_tray_menu "$ZETTLIX_PID" "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))"
xdotool key b
e2e_wait 10 sh -c "! kill -0 $ZETTLIX_PID 2>/dev/null" || e2e_fail "Beenden did not end the program"
echo "PASS: StatusNotifierItem and XEmbed"

#!/usr/bin/env bash
# The notes window keeps its size and place across any number of openings, its outer
# size (frame included) being what Zettlix.ini holds: under a window manager that draws
# frames and without one, at a scale factor of 1, 1.5 or 2. What the user moved or
# resized is kept. Dialogs appear once, in the middle of the screen, and stay there.
#   window.sh <zettlix> <openbox|none> <scale factor>
source "$(dirname "$0")/lib.sh"
e2e_desktop_session "$@"
ZETTLIX=$1
WM=$2
export QT_SCALE_FACTOR=$3
export E2E_SCREEN=1600x1200

e2e_start_desktop "$WM"
export XDG_CONFIG_HOME=$E2E_TMP/config
mkdir -p "$XDG_CONFIG_HOME"
printf '[Position]\nLeft=120\nWidth=500\nTop=80\nHeight=400\n' >"$XDG_CONFIG_HOME/Zettlix.ini"
e2e_start_zettlix "$ZETTLIX" zettlix
e2e_wait_icon
ini() { grep -E '^(Left|Width|Top|Height)=' "$XDG_CONFIG_HOME/Zettlix.ini" | tr '\n' ' '; }
device() { awk -v v="$1" -v s="$QT_SCALE_FACTOR" 'BEGIN { printf "%d", v * s + 0.5 }'; }
# A pixel of the program's own is one, one and a half or two of the screen's.
tolerance=1
[[ $QT_SCALE_FACTOR == 1 ]] || tolerance=2
near() { (($1 - $2 <= tolerance && $2 - $1 <= tolerance)); }
focus_left_the_window() { [[ $(e2e_atspi focused) != "frame|Zettlix" ]]; }
window() { xdotool search --onlyvisible --name '^Zettlix$' 2>/dev/null | head -n 1; }
shown() { [[ -n $(window) ]]; }
gone() { [[ -z $(window) ]]; }
open_window() {
    # The docked icon may take a moment more to be found by its process and class.
    e2e_wait 10 e2e_icon_of_pid "$ZETTLIX_PID" || e2e_fail "no icon"
    xdotool mousemove "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))" click 1
    e2e_wait 10 shown || e2e_fail "no notes window"
    # Focused and ready for keys: placed for good.
    e2e_wait 10 e2e_atspi has frame Zettlix || e2e_fail "the window is not on the accessibility bus"
}
# The window's frame on the screen is what the settings say: frame_is <left> <top> <width> <height>
frame_is() {
    local x y w h
    read -r x y w h <<<"$(e2e_frame "$(window)")"
    near "$x" "$(device "$1")" && near "$y" "$(device "$2")" && near "$w" "$(device "$3")" &&
        near "$h" "$(device "$4")" || e2e_fail "frame at $x,$y ${w}x$h for $* at scale $QT_SCALE_FACTOR"
}

# Opened and closed again and again, in every way there is: nothing moves, nothing grows.
closes=("menu" "menu" "menu")
[[ $WM == openbox ]] && closes=("menu" "alt+F4" "close box" "menu")
for how in "${closes[@]}"; do
    open_window
    frame_is 120 80 500 400
    case $how in
    menu) e2e_menu "$ZETTLIX_PID" "$(window)" alt+z b ;;
    alt+F4) xdotool windowfocus --sync "$(window)" key alt+F4 ;;
    "close box")
        read -r x y w _ <<<"$(e2e_frame "$(window)")"
        xdotool mousemove "$((x + w - 10))" "$((y + 10))" click 1
        ;;
    esac
    e2e_wait 10 gone || e2e_fail "$how did not close the window"
    [[ $(ini) == "Left=120 Width=500 Top=80 Height=400 " ]] || e2e_fail "after $how: $(ini)"
done

# What the user changes is kept: the window moved and resized (here by the window
# manager's own means, as a drag would), to a size of whole pixels at every scale.
open_window
xdotool windowmove --sync "$(window)" "$(device 200)" "$(device 150)"
xdotool windowsize --sync "$(window)" "$(device 420)" "$(device 332)"
e2e_wait 5 sh -c "[ \"\$(xdotool getwindowgeometry '$(window)' | grep -c '$(device 420)x$(device 332)')\" = 1 ]" ||
    e2e_fail "the window was not resized"
read -r fx fy fw fh <<<"$(e2e_frame "$(window)")"
e2e_menu "$ZETTLIX_PID" "$(window)" alt+z b
e2e_wait 10 gone || e2e_fail "the window did not close"
read -r left width top height <<<"$(ini | tr -dc '0-9 -')"
for i in 1 2; do
    open_window
    frame_is "$left" "$top" "$width" "$height"
    near "$fx" "$(device "$left")" && near "$fw" "$(device "$width")" ||
        e2e_fail "the settings hold $(ini) for a frame at $fx,$fy ${fw}x$fh"
    e2e_menu "$ZETTLIX_PID" "$(window)" alt+z b
    e2e_wait 10 gone || e2e_fail "the window did not close"
done

if [[ $WM == openbox ]]; then
    # Each dialog is mapped once, its frame in the middle of the screen, and stays there.
    open_window
    for dialog in "Neu:ctrl+n" "Optionen:alt+z o" "Info:alt+question Return"; do
        name=${dialog%%:*}
        xev -root -event substructure >"$E2E_TMP/xev.log" 2>&1 &
        xev=$!
        e2e_wait 5 test -s "$E2E_TMP/xev.log" || true
        keys=${dialog#*:}
        if [[ $keys == ctrl+n ]]; then
            xdotool windowfocus --sync "$(window)" key ctrl+n
        else
            e2e_menu "$ZETTLIX_PID" "$(window)" ${keys}
        fi
        e2e_wait 10 xdotool search --onlyvisible --name "^$name\$" || e2e_fail "no dialog $name"
        e2e_wait 10 focus_left_the_window || e2e_fail "$name did not take the focus"
        id=$(xdotool search --onlyvisible --name "^$name\$" | head -n 1)
        read -r x y w h <<<"$(e2e_frame "$id")"
        near "$x" $(((1600 - w) / 2)) || e2e_fail "$name at $x,$y ${w}x$h, not in the middle"
        # The middle of the screen without the panel along its top.
        ((y >= (1200 - h) / 2 - 20 && y <= (1200 - h) / 2 + 20)) || e2e_fail "$name at $x,$y ${w}x$h"
        kill "$xev"
        frame=$(xwininfo -id "$id" -children | awk '/Parent window id/ {print $4}')
        mapped=$(grep -n "MapNotify" -A2 "$E2E_TMP/xev.log" | grep -m1 "window $frame" | cut -d- -f1)
        [[ -n $mapped ]] || e2e_fail "no MapNotify of $name's frame seen"
        moves=$(tail -n +"$mapped" "$E2E_TMP/xev.log" | grep -A2 ConfigureNotify | grep -c "window $frame" || true)
        ((moves == 0)) || e2e_fail "$name moved $moves times after it was shown"
        xdotool key Escape
        [[ $name == Neu ]] || xdotool windowfocus --sync "$id" key Return
        e2e_wait 5 sh -c "! xdotool search --onlyvisible --name '^$name\$'" || e2e_fail "$name stays"
    done
fi
kill "$ZETTLIX_PID"
echo "PASS: window $WM at scale $QT_SCALE_FACTOR"

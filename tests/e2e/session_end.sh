#!/usr/bin/env bash
# The desktop session ends the program unasked: SIGTERM at a logout, SIGHUP, or the X
# server going away. Each time the program ends with status 0, writes its settings as on
# "Beenden", and keeps what the user typed as a draft, which the next start offers back.
source "$(dirname "$0")/lib.sh"
e2e_desktop_session "$@"
ZETTLIX=$1

e2e_start_desktop openbox
e2e_start_zettlix_ready "$ZETTLIX" zettlix
me=$(id -un)
sqlite3 -cmd ".timeout 10000" "$db" \
    "INSERT INTO notiz VALUES ('2026-12-14 09:15:00', '$me', 'Einkauf', 'Brot', 0)"
stored() { sqlite3 -cmd ".timeout 10000" "$db" "SELECT \"Notiz\" FROM notiz WHERE \"Betref\" = '$1'"; }
stored_is() { [[ $(stored "$1") == "$2" ]]; }
memo_is() { [[ $(e2e_atspi text Notiz) == "$1" ]]; }
says() { e2e_atspi says "$1"; }
drafts() { cat "$XDG_STATE_HOME"/zettlix/drafts-*.json 2>/dev/null; }
open_window() {
    e2e_icon_of_pid "$ZETTLIX_PID" || e2e_fail "no icon"
    xdotool mousemove "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))" click 1
    e2e_wait 20 e2e_notes_window_shown || e2e_fail "no notes window"
    read -r wx wy _ _ <<<"$(e2e_geometry "$(e2e_notes_window)")"
}
# Ändern on "Einkauf", and words typed at the end of its text: type_into_einkauf <its text>
type_into_einkauf() {
    e2e_select_row $((wx + 80)) $((wy + 123))
    e2e_wait 10 memo_is "$1" || e2e_fail "the note's text is not shown: $(e2e_atspi text Notiz)"
    xdotool mousemove $((wx + 59 + 12)) $((wy + 36)) click 1
    e2e_wait 10 sh -c "[ \"\$(timeout 20 /usr/bin/python3 '$(dirname "$0")/atspi.py' focused)\" = 'text|Notiz' ]" ||
        e2e_fail "Ändern did not put the keyboard into the text"
    xdotool key ctrl+End
    xdotool type " getippt"
    e2e_wait 10 memo_is "$1 getippt" || e2e_fail "typed: $(e2e_atspi text Notiz)"
}
ended_cleanly() { # <how>: the program ended, with status 0
    e2e_wait 20 sh -c "! kill -0 $ZETTLIX_PID 2>/dev/null" || e2e_fail "$1 did not end the program"
    wait "$ZETTLIX_PID" && status=0 || status=$?
    ((status == 0)) || e2e_fail "$1 ended the program with status $status"
}
settings_written() { # <how>
    grep -q '^\[Position\]$' "$XDG_CONFIG_HOME/Zettlix.ini" && grep -q '^Height=' "$XDG_CONFIG_HOME/Zettlix.ini" ||
        e2e_fail "$1: no position written"
    rm "$XDG_CONFIG_HOME/Zettlix.ini"
}

# SIGTERM, as at a logout, with words typed into a note.
open_window
type_into_einkauf Brot
kill -TERM "$ZETTLIX_PID"
ended_cleanly SIGTERM
settings_written SIGTERM
[[ $(drafts) == *'"text":"Brot getippt"'* ]] || e2e_fail "no draft: $(drafts)"
[[ $(stat -c %a "$XDG_STATE_HOME"/zettlix/drafts-*.json) == 600 ]] || e2e_fail "the draft is open to others"
stored_is Einkauf Brot || e2e_fail "a draft was stored unasked"

# The next start offers it back when the window opens; Return carries on with it.
e2e_start_zettlix "$ZETTLIX" zettlix2
e2e_wait_icon
open_window
e2e_wait 10 says "Ihre Änderungen an der Notiz „Einkauf“ wurden nicht gespeichert" ||
    e2e_fail "the draft was not offered"
xdotool key Return
e2e_wait 10 memo_is "Brot getippt" || e2e_fail "the draft's words are not back: $(e2e_atspi text Notiz)"
xdotool key ctrl+s
e2e_wait 10 stored_is Einkauf "Brot getippt" || e2e_fail "the words were not saved"
[[ -z $(drafts) ]] || e2e_fail "the draft stays after the save"

# SIGHUP with a new note begun.
xdotool windowfocus --sync "$(e2e_notes_window)" key ctrl+n
e2e_wait 10 xdotool search --onlyvisible --name '^Neu$' || e2e_fail "no new-note dialog"
xdotool type "Angefangen"
kill -HUP "$ZETTLIX_PID"
ended_cleanly SIGHUP
settings_written SIGHUP
[[ $(drafts) == *'"betref":"Angefangen"'* && $(drafts) == *'"new":true'* ]] || e2e_fail "no draft: $(drafts)"

# The X server goes away under an open edit.
e2e_start_zettlix "$ZETTLIX" zettlix3
e2e_wait_icon
open_window
e2e_wait 10 says "Ihre neue Notiz „Angefangen“" || e2e_fail "the new note's draft was not offered"
xdotool key Escape # later
e2e_wait 10 sh -c "! timeout 20 /usr/bin/python3 '$(dirname "$0")/atspi.py' says 'Ihre neue Notiz'" ||
    e2e_fail "the offer stays"
type_into_einkauf "Brot getippt"
kill "${E2E_PIDS[0]}" # Xvfb
ended_cleanly "the display's end"
settings_written "the display's end"
[[ $(drafts) == *'"betref":"Angefangen"'* && $(drafts) == *'"text":"Brot getippt getippt"'* ]] ||
    e2e_fail "drafts after the display's end: $(drafts)"
echo "PASS: the session's end"

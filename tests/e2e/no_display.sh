#!/usr/bin/env bash
# Without a display the program says so in one line and exits with 1, whether no display
# is named or the named one does not answer.
set -uo pipefail
ZETTLIX=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

check() {
    local what=$1
    shift
    env "$@" XDG_CONFIG_HOME="$tmp" "$ZETTLIX" >"$tmp/out" 2>"$tmp/err"
    local status=$?
    if ((status != 1)); then
        echo "FAIL: $what: exit status $status"; cat "$tmp/err"; exit 1
    fi
    if [[ $(wc -l <"$tmp/err") != 1 ]] || ! grep -q "no graphical display" "$tmp/err"; then
        echo "FAIL: $what: stderr was:"; cat "$tmp/err"; exit 1
    fi
}

check "no DISPLAY" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
check "DISPLAY without a server" -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:87
echo "PASS: no display"

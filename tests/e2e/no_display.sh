#!/usr/bin/env bash
# Without a display the program says so in one line, naming the display it could not
# reach, and exits with 1. Its command line is answered without any display.
set -uo pipefail
ZETTLIX=$1
VERSION=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# run <expected status> <description> [env assignments...] -- [arguments...]
run() {
    local expected=$1 what=$2
    shift 2
    local envs=()
    while [[ $1 != -- ]]; do envs+=("$1"); shift; done
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${envs[@]}" XDG_CONFIG_HOME="$tmp" \
        timeout 20 "$ZETTLIX" "$@" >"$tmp/out" 2>"$tmp/err"
    local status=$?
    if ((status != expected)); then
        echo "FAIL: $what: exit status $status"; cat "$tmp/out" "$tmp/err"; exit 1
    fi
}
one_line_saying() {
    if [[ $(wc -l <"$1") != 1 ]] || ! grep -q -- "$2" "$1"; then
        echo "FAIL: expected one line with \"$2\" in:"; cat "$1"; exit 1
    fi
}

run 1 "no DISPLAY" --
one_line_saying "$tmp/err" "no graphical display"
run 1 "DISPLAY without a server" DISPLAY=:87 --
one_line_saying "$tmp/err" 'cannot reach the display ":87"'

run 0 "--version" -- --version
[[ $(cat "$tmp/out") == "zettlix $VERSION" ]] || { echo "FAIL: --version said: $(cat "$tmp/out")"; exit 1; }
[[ ! -s $tmp/err ]] || { echo "FAIL: --version wrote to stderr"; cat "$tmp/err"; exit 1; }
run 0 "--help" -- --help
grep -q -- "--version" "$tmp/out" && grep -q -- "--help" "$tmp/out" ||
    { echo "FAIL: --help said:"; cat "$tmp/out"; exit 1; }
run 2 "an unknown option" -- --frobnicate
grep -q -- "--frobnicate" "$tmp/err" && grep -q -- "--help" "$tmp/err" ||
    { echo "FAIL: an unknown option said:"; cat "$tmp/err"; exit 1; }
run 2 "an argument" -- extra
echo "PASS: no display and the command line"

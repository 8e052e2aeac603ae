#!/usr/bin/env bash
# Start-up: the time from starting a process to its tray icon docked in a real tray host
# (trayer on Xvfb), for a bare Qt tray program (the floor, bench_bare_tray) and for
# Zettlix, started alternately; and the peak memory (VmHWM) of each once docked. Zettlix
# runs on a SQLite database of its own in a temporary folder; one unmeasured start of
# each comes first, so that Zettlix finds its tables made and both find their libraries
# read, as on any start but the very first.
# Usage: bench/bench_startup.sh [build dir] [starts of each]
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib.sh"
# A signal ends the script through its exit trap, which stops the X server and the tray.
trap 'exit 130' INT
trap 'exit 143' TERM

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/bench}
runs=${2:-7}
bare=$build/bench/bench_bare_tray
zettlix=$build/src/program/zettlix
[[ -x $zettlix ]] || zettlix=$(find "$build" -type f -name zettlix -perm -u+x -print -quit)
[[ -x $bare && -x $zettlix ]] || e2e_fail "build bench_bare_tray and zettlix in $build first"

e2e_start_x
e2e_start_tray
export XDG_CONFIG_HOME=$E2E_TMP/config XDG_DATA_HOME=$E2E_TMP/data XDG_STATE_HOME=$E2E_TMP/state
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"

# True when a process has a window shown that is not a child of the root window: its icon,
# embedded by the tray host. The same test for both programs.
docked() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
        xwininfo -children -id "$id" 2>/dev/null |
            grep -q '^ *Parent window id: .*(the root window)' || return 0
    done
    return 1
}

no_windows_of() { [[ -z $(xdotool search --all --pid "$1" 2>/dev/null) ]]; }

# Starts a program, waits for its icon to dock, and kills it again; sets MS (start to
# docked) and KIB (its VmHWM then).
start_once() {
    local program=$1 name=$2 start pid
    start=$EPOCHREALTIME
    "$program" >>"$E2E_TMP/$name.log" 2>&1 &
    pid=$!
    E2E_PIDS+=("$pid")
    until docked "$pid"; do
        kill -0 "$pid" 2>/dev/null || e2e_fail "$name ended before its icon docked"
        (($(date +%s) - ${start%.*} < 30)) || e2e_fail "the icon of $name did not dock"
        sleep 0.01
    done
    MS=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
    KIB=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    # Killed, Zettlix leaves its socket for a second start behind; a usual start finds none.
    rm -f "$XDG_RUNTIME_DIR"/zettlix-*.socket
    # The tray host lets go of the icon before the next start docks.
    e2e_wait 10 no_windows_of "$pid" || e2e_fail "the windows of $name stay"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The line of BenchSupport's report: report <what> <value> <unit> <floor> <goal>
report() {
    awk -v what="$1" -v value="$2" -v unit="$3" -v floor="$4" -v goal="$5" 'BEGIN {
        ratio = floor != 0 ? sprintf("%.4g", value / floor) : "-"
        printf "%-58s %12.3f %s (ratio %s to %.3f%s)\n", what, value, unit, ratio, floor, goal == "" ? "" : ", goal " goal
        printf "FIGURE\t%s\t%.6g\t%s\t%.6g\t%s\t%s\n", what, value, unit, floor, ratio, goal
    }'
}

start_once "$bare" bare
start_once "$zettlix" zettlix
bare_ms=() bare_kib=() zettlix_ms=() zettlix_kib=()
for ((i = 0; i < runs; i++)); do
    # Each goes first every other round, so neither gains from what the other left warm.
    order=(bare zettlix)
    ((i % 2)) && order=(zettlix bare)
    for which in "${order[@]}"; do
        if [[ $which == bare ]]; then
            start_once "$bare" bare
            bare_ms+=("$MS") bare_kib+=("$KIB")
        else
            start_once "$zettlix" zettlix
            zettlix_ms+=("$MS") zettlix_kib+=("$KIB")
        fi
    done
done
grep -q "no notification area" "$E2E_TMP/zettlix.log" && e2e_fail "Zettlix found no tray"

echo "start to the icon docked in trayer on Xvfb, median of $runs starts each"
echo "  bare Qt tray program (ms): ${bare_ms[*]}"
echo "  Zettlix (ms): ${zettlix_ms[*]}"
floor_ms=$(median "${bare_ms[@]}")
floor_mib=$(awk -v k="$(median "${bare_kib[@]}")" 'BEGIN { print k / 1024 }')
printf '%-58s %12.3f %s\n' "bare Qt tray program: start to docked (floor)" "$floor_ms" ms
report "Zettlix: start to docked" "$(median "${zettlix_ms[@]}")" ms "$floor_ms" "<= 1.2"
printf '%-58s %12.3f %s\n' "bare Qt tray program: peak memory once docked (floor)" "$floor_mib" MiB
# No goal: the program links its store and its windows, which the bare one does not.
report "Zettlix: peak memory once docked" \
    "$(awk -v k="$(median "${zettlix_kib[@]}")" 'BEGIN { print k / 1024 }')" MiB "$floor_mib" ""

#!/usr/bin/env bash
# The notes window as a user meets it, black-box: from a real click on the tray icon
# (XTest, on Xvfb with openbox and trayer) to the window mapped and painted, and the
# program's peak memory then; side by side with a bare Qt program that runs the same query
# into a bare tree widget on the click (bench_bare_notes), started alternately. Each size
# is measured with no marks, and with every note marked: another program (the sqlite3
# shell) changes all of them while Zettlix runs, as a bulk import does.
# Usage: bench/bench_open.sh [build dir] [notes...]   (default: 100000 300000)
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib.sh"
e2e_desktop_session "$@"
trap 'exit 130' INT
trap 'exit 143' TERM

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/bench}
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(100000 300000)
runs=${ZETTLIX_BENCH_RUNS:-5}
zettlix=$build/src/program/zettlix
bare=$build/bench/bench_bare_notes
probe=$build/bench/click_to_painted
fill=$build/bench/bench_notes
for program in "$zettlix" "$bare" "$probe" "$fill"; do
    [[ -x $program ]] || e2e_fail "build $(basename "$program") in $build first"
done

e2e_start_desktop openbox
export XDG_CONFIG_HOME=$E2E_TMP/config XDG_DATA_HOME=$E2E_TMP/data XDG_STATE_HOME=$E2E_TMP/state
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/zettlix" "$XDG_STATE_HOME"
db=$XDG_DATA_HOME/zettlix/Zettlix.db
# Where both windows stand, frame included.
printf '[Position]\nLeft=100\nTop=60\nWidth=600\nHeight=500\n' >"$XDG_CONFIG_HOME/Zettlix.ini"

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
report() { # as BenchSupport's report: <what> <value> <unit> <floor> <goal>
    awk -v what="$1" -v value="$2" -v unit="$3" -v floor="$4" -v goal="$5" 'BEGIN {
        ratio = floor != 0 ? sprintf("%.4g", value / floor) : "-"
        printf "%-58s %12.3f %s (ratio %s to %.3f%s)\n", what, value, unit, ratio, floor, goal == "" ? "" : ", goal " goal
        printf "FIGURE\t%s\t%.6g\t%s\t%.6g\t%s\t%s\n", what, value, unit, floor, ratio, goal
    }'
}
# The process's processor time in clock ticks, user and system.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Waits until a process has used no processor time for a fifth of a second.
settled() {
    local last now same=0
    last=$(ticks "$1")
    while ((same < 4)); do
        sleep 0.05
        now=$(ticks "$1")
        if ((now == last)); then ((++same)); else same=0 last=$now; fi
    done
}
# The tray icon of a process: its small window docked in the panel.
icon_of() {
    local id x y w h
    for id in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
        read -r x y w h <<<"$(e2e_geometry "$id")"
        if ((w <= 64 && h <= 64 && y < 40)); then
            read -r ICON_X ICON_Y ICON_W ICON_H <<<"$x $y $w $h"
            return 0
        fi
    done
    return 1
}
# Starts a program, waits for its icon, clicks it; sets MS (click to painted) and MIB
# (its VmHWM once painted). start_and_open <name> <marked?> <command...>
start_and_open() {
    local name=$1 marked=$2 pid
    shift 2
    "$@" >>"$E2E_TMP/$name.log" 2>&1 &
    pid=$!
    E2E_PIDS+=("$pid")
    e2e_wait 30 icon_of "$pid" || e2e_fail "the icon of $name did not dock"
    if [[ $marked == marked ]]; then
        # Another program changes every note; Zettlix is told and reads what changed.
        sqlite3 -cmd ".timeout 60000" "$db" "UPDATE notiz SET \"Notiz\" = \"Notiz\" || '.'"
        e2e_pid_blinks "$pid" 20 || e2e_fail "$name did not notice the change"
    fi
    settled "$pid"
    e2e_wait 10 icon_of "$pid"
    MS=$("$probe" "$((ICON_X + ICON_W / 2))" "$((ICON_Y + ICON_H / 2))" "$pid") ||
        e2e_fail "no window of $name painted"
    MIB=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
    # The marks are there, as a screen reader tells them.
    if [[ $marked == marked ]]; then
        e2e_wait 10 e2e_atspi says "Notizen von anderen geändert" || e2e_fail "$name shows no marks"
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -f "$XDG_RUNTIME_DIR"/zettlix-*.socket
}

for count in "${sizes[@]}"; do
    rm -f "$db" "$db"-wal "$db"-shm
    rm -rf "$XDG_STATE_HOME/zettlix"
    "$fill" --fill "$db" "$count" >/dev/null || e2e_fail "no database of $count notes"
    # Zettlix starts watching the database once: what came before is no change.
    start_and_open zettlix unmarked "$zettlix"
    for marks in unmarked marked; do
        program_ms=() program_mib=() floor_ms=() floor_mib=()
        for ((i = 0; i < runs; i++)); do
            order=(bare zettlix)
            ((i % 2)) && order=(zettlix bare)
            for which in "${order[@]}"; do
                if [[ $which == bare ]]; then
                    start_and_open bare unmarked "$bare" "$db" 101 80 598 479
                    floor_ms+=("$MS") floor_mib+=("$MIB")
                else
                    start_and_open zettlix "$marks" "$zettlix"
                    program_ms+=("$MS") program_mib+=("$MIB")
                fi
            done
        done
        echo "$count notes, $marks: Zettlix ${program_ms[*]} ms, bare ${floor_ms[*]} ms"
        report "click on the icon to the window painted, $count notes, $marks, to bare program" \
            "$(median "${program_ms[@]}")" ms "$(median "${floor_ms[@]}")" ""
        report "peak memory, window open, $count notes, $marks, to bare program" \
            "$(median "${program_mib[@]}")" MiB "$(median "${floor_mib[@]}")" ""
        if [[ $marks == marked ]]; then
            marked_ms=$(median "${program_ms[@]}") marked_mib=$(median "${program_mib[@]}")
        else
            plain_ms=$(median "${program_ms[@]}") plain_mib=$(median "${program_mib[@]}")
        fi
    done
    report "click to painted, $count notes, all marked, to none marked" "$marked_ms" ms \
        "$plain_ms" "<= 1.2"
    report "peak memory, $count notes, all marked, to none marked" "$marked_mib" MiB \
        "$plain_mib" "<= 1.2"
done

# A member's huge rows in the bin (the sqlite3 shell on the shared file writes what it
# likes): every window lists the bin, and must not read four texts of 100 MB to do so.
rm -f "$db" "$db"-wal "$db"-shm
rm -rf "$XDG_STATE_HOME/zettlix"
"$fill" --fill "$db" 1000 >/dev/null || e2e_fail "no database of 1000 notes"
start_and_open zettlix unmarked "$zettlix"
for bin in empty huge; do
    if [[ $bin == huge ]]; then
        for i in 1 2 3 4; do
            sqlite3 -cmd ".timeout 60000" "$db" "DROP TRIGGER IF EXISTS no_loe_size_insert;
                INSERT INTO no_loe (\"Zeitmarke\", \"Absender\", \"Betref\", \"Notiz\", \"Privat\")
                VALUES ('2026-12-16 10:00:0$i', 'mallory', 'Riesig $i', hex(zeroblob(50000000)), 0)"
        done
    fi
    mib=()
    for ((i = 0; i < runs; i++)); do
        start_and_open zettlix unmarked "$zettlix"
        mib+=("$MIB")
    done
    echo "bin $bin: Zettlix ${mib[*]} MiB"
    [[ $bin == empty ]] && empty_mib=$(median "${mib[@]}") || huge_mib=$(median "${mib[@]}")
done
report "peak memory, window open, 4 bin rows of 100 MB, to an empty bin" "$huge_mib" MiB \
    "$empty_mib" "<= 1.2"

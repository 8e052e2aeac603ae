#!/usr/bin/env bash
# The old tables imported while Zettlix runs on the same database: the running program
# announces the import once, as another user's change, with its message box; a second
# import changes nothing and announces nothing.
source "$(dirname "$0")/lib.sh"
ZETTLIX=$1
IMPORT=$2
MAKE_TABLES=$3

db="$E2E_TMP/data/zettlix/Zettlix.db"
boxes() { xdotool search --onlyvisible --name '^Änderungen \.\.\.$' 2>/dev/null | wc -l; }

mkdir -p "$E2E_TMP/old"
"$MAKE_TABLES" "$E2E_TMP/old" 1500 || e2e_fail "could not write the old tables"

e2e_start_x
e2e_start_tray
mkdir -p "$E2E_TMP/config"
printf '[Datenbank]\nMessageBox=1\n' >"$E2E_TMP/config/Zettlix.ini"
e2e_start_zettlix "$ZETTLIX" zettlix
e2e_wait_icon
e2e_wait_tables "$db"

"$IMPORT" "$E2E_TMP/old" >"$E2E_TMP/import.log" 2>&1 || e2e_fail "the import failed: $(cat "$E2E_TMP/import.log")"
grep -q "notiz.db: 1500 rows read, 1500 imported" "$E2E_TMP/import.log" || e2e_fail "report: $(cat "$E2E_TMP/import.log")"
[[ $(sqlite3 "$db" "SELECT count(*) FROM notiz") == 1500 ]] || e2e_fail "not every note is there"

e2e_wait 10 sh -c "[ \"\$(xdotool search --onlyvisible --name '^Änderungen \\.\\.\\.\$' | wc -l)\" -ge 1 ]" ||
    e2e_fail "the import was not announced"
sleep 2
(($(boxes) == 1)) || e2e_fail "$(boxes) message boxes for one import"
box=$(xdotool search --onlyvisible --name '^Änderungen \.\.\.$' | head -n 1)
xdotool windowfocus --sync "$box" key Return
e2e_wait 5 sh -c "! xdotool search --onlyvisible --name '^Änderungen \.\.\.\$'" || e2e_fail "the box did not close"

# Once more: everything is there, nothing is written or announced.
"$IMPORT" "$E2E_TMP/old" >"$E2E_TMP/import2.log" 2>&1 || e2e_fail "the second import failed"
grep -q "notiz.db: 1500 rows read, 0 imported, 1500 already there" "$E2E_TMP/import2.log" ||
    e2e_fail "second report: $(cat "$E2E_TMP/import2.log")"
sleep 3
(($(boxes) == 0)) || e2e_fail "a second import that wrote nothing was announced"
kill -0 "$ZETTLIX_PID" || e2e_fail "the program ended"
echo "PASS: import"

#!/usr/bin/env bash
# The administrator's commands on a real server: set up an empty database, add users,
# and each user's program then opens it under their own name, and only there.
set -euo pipefail
ROOT=$1
PROBE=$2
[[ -n ${ZETTLIX_TEST_PGHOST:-} ]] || { echo "no test server"; exit 1; }
db="zettlix_setup_$$"
admin=(-h "$ZETTLIX_TEST_PGHOST" -U postgres)
trap 'psql -X -q "${admin[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1' EXIT
psql -X -q "${admin[@]}" -d postgres -c "CREATE DATABASE $db"
"$ROOT/scripts/zettlix-pg-setup" "$db" "${admin[@]}" >/dev/null
"$ROOT/scripts/zettlix-pg-setup" "$db" "${admin[@]}" >/dev/null 2>&1 && { echo "FAIL: set up twice"; exit 1; }
user="zx_user_$$"
"$ROOT/scripts/zettlix-pg-adduser" "$user" "${admin[@]}" >/dev/null
# A name that is no plain identifier is quoted, not run.
"$ROOT/scripts/zettlix-pg-adduser" 'x"; DROP DATABASE postgres; --' "${admin[@]}" >/dev/null
psql -X -q "${admin[@]}" -d postgres -Atc "SELECT count(*) FROM pg_database WHERE datname = 'postgres'" | grep -qx 1 ||
    { echo "FAIL: a user name ran as SQL"; exit 1; }
owner=$(psql -X -q "${admin[@]}" -d "$db" -Atc "SELECT tableowner FROM pg_tables WHERE tablename = 'notiz'")
[[ $owner == zettlix_owner ]] || { echo "FAIL: notiz belongs to $owner"; exit 1; }
# The user's program opens it and writes under the user's name; the owner may not log in.
"$PROBE" "host=$ZETTLIX_TEST_PGHOST dbname=$db user=$user" "$user" || { echo "FAIL: the user cannot use it"; exit 1; }
psql -X -q -h "$ZETTLIX_TEST_PGHOST" -U zettlix_owner -d "$db" -c "SELECT 1" >/dev/null 2>&1 &&
    { echo "FAIL: the owner role logs in"; exit 1; }
psql -X -q "${admin[@]}" -d postgres -c "DROP ROLE \"$user\"; DROP ROLE \"x\"\"; DROP DATABASE postgres; --\"" >/dev/null 2>&1 || true
echo "PASS: pg setup"

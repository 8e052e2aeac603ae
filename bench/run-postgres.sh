#!/usr/bin/env bash
# Runs the benchmarks against a private PostgreSQL server, as an ordinary user of the
# group (row-level security applies). Usage: bench/run-postgres.sh [release build dir]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
source "$root/scripts/lib/postgres.sh"
trap pg_stop EXIT
pg_start
me=$(id -un)
admin=(-h "$ZETTLIX_PG_DIR" -U postgres)
psql -X -q "${admin[@]}" -d postgres -c "CREATE DATABASE zettlix_bench"
"$root/scripts/zettlix-pg-setup" zettlix_bench "${admin[@]}" >/dev/null
# The caller as a plain member of the group, not the superuser the test server made.
psql -X -q "${admin[@]}" -d postgres -c "ALTER ROLE \"$me\" NOSUPERUSER; GRANT zettlix_users TO \"$me\""
export ZETTLIX_BENCH_PG="host=$ZETTLIX_PG_DIR dbname=zettlix_bench"
# Room for 500 simulated desktops and the rest.
psql -X -q "${admin[@]}" -d postgres -c "ALTER SYSTEM SET max_connections = 600"
pg_restart fast
"$build/bench/bench_desktops" 200 30 10
"$build/bench/bench_desktops" 500 30 10
"$build/bench/bench_monitor" 100 60
"$build/bench/bench_notes" 100000

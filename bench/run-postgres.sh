#!/usr/bin/env bash
# Runs the benchmarks against a private PostgreSQL server, as an ordinary user of the
# group (row-level security applies). Usage: bench/run-postgres.sh [release build dir]
# scripts/bench sources this file for bench_pg_start alone.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
source "$ZETTLIX_ROOT/scripts/lib/postgres.sh"

# Starts the private server with a database zettlix_bench set up as for a workgroup, and
# exports ZETTLIX_BENCH_PG, its connection parameters. pg_stop stops it again.
bench_pg_start() {
    pg_start
    local me admin=(-h "$ZETTLIX_PG_DIR" -U postgres)
    me=$(id -un)
    psql -X -q "${admin[@]}" -d postgres -c "CREATE DATABASE zettlix_bench"
    "$ZETTLIX_ROOT/scripts/zettlix-pg-setup" zettlix_bench "${admin[@]}" >/dev/null
    # The same without the search, for what the search adds to a write.
    psql -X -q "${admin[@]}" -d postgres -c "CREATE DATABASE zettlix_bench_plain"
    "$ZETTLIX_ROOT/scripts/zettlix-pg-setup" zettlix_bench_plain "${admin[@]}" >/dev/null
    psql -X -q "${admin[@]}" -d zettlix_bench_plain \
        -c "DROP FUNCTION public.zettlix_search(text, integer)" \
        -c "DROP TRIGGER notiz_search_queue ON public.notiz" \
        -c "DROP TRIGGER notiz_search_truncated ON public.notiz" \
        -c "DROP TABLE public.zettlix_search_notes, public.zettlix_search_queue, public.zettlix_vocabulary"
    # The same without versions, for what keeping them adds to a save.
    psql -X -q "${admin[@]}" -d postgres -c "CREATE DATABASE zettlix_bench_noversions"
    "$ZETTLIX_ROOT/scripts/zettlix-pg-setup" zettlix_bench_noversions "${admin[@]}" >/dev/null
    psql -X -q "${admin[@]}" -d zettlix_bench_noversions \
        -c "DROP TRIGGER notiz_versions ON public.notiz"
    # The caller as a plain member of the group, not the superuser the test server made.
    psql -X -q "${admin[@]}" -d postgres \
        -c "ALTER ROLE \"$me\" NOSUPERUSER; GRANT zettlix_users TO \"$me\""
    export ZETTLIX_BENCH_PG="host=$ZETTLIX_PG_DIR dbname=zettlix_bench"
    export ZETTLIX_BENCH_PG_PLAIN="host=$ZETTLIX_PG_DIR dbname=zettlix_bench_plain"
    export ZETTLIX_BENCH_PG_NOVERSIONS="host=$ZETTLIX_PG_DIR dbname=zettlix_bench_noversions"
    # Room for 500 simulated desktops and the rest.
    psql -X -q "${admin[@]}" -d postgres -c "ALTER SYSTEM SET max_connections = 600"
    pg_restart fast
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    build=${1:-$ZETTLIX_ROOT/build/release}
    trap pg_stop EXIT
    bench_pg_start
    "$build/bench/bench_desktops" 200 30 10
    "$build/bench/bench_desktops" 500 30 10
    "$build/bench/bench_monitor" 100 60
    "$build/bench/bench_notes" 100000
fi

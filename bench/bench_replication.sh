#!/usr/bin/env bash
# What a standby costs a write (bench_replication): a server alone, and a server with a
# synchronous standby, both flushing to the disk as a real server does.
#   bench/bench_replication.sh BUILD-DIR [writes]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
source "$ZETTLIX_ROOT/scripts/lib/postgres.sh"
build=$1
writes=${2:-400}
export ZETTLIX_PG_FSYNC=on
alone=
cleanup() {
    set +e
    pg_stop_standby
    pg_stop
    ZETTLIX_PG_DIR=$alone pg_stop
}
trap cleanup EXIT
pg_start
alone=$ZETTLIX_PG_DIR
pg_start
pg_start_standby
for server in "$alone" "$ZETTLIX_PG_DIR"; do
    psql -X -q -h "$server" -U postgres -d postgres -c "CREATE DATABASE zettlix_bench"
    "$ZETTLIX_ROOT/scripts/zettlix-pg-setup" zettlix_bench -h "$server" -U postgres >/dev/null
done
ZETTLIX_BENCH_PG="host=$alone dbname=zettlix_bench" \
    ZETTLIX_BENCH_PG_REPLICATED="host=$ZETTLIX_PG_DIR dbname=zettlix_bench" \
    "$build/bench/bench_replication" "$writes"

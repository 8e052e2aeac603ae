#!/usr/bin/env bash
# The failover soak: a server and its synchronous standby of their own, programs at work
# on both through one Connection=, the server killed and the standby promoted halfway.
#   failover.sh SOURCE-DIR ZETTLIX_SOAK [zettlix_soak options...]
set -euo pipefail
root=$1
source "$root/scripts/lib/postgres.sh"
soak=$2
shift 2
trap 'pg_stop_standby || true; pg_stop || true' EXIT
pg_start
pg_start_standby
# The standby takes its tables and roles from the server; setting them up there is
# refused, with where to do it instead.
for command in "zettlix-pg-setup postgres" "zettlix-pg-adduser zx_standby_user"; do
    status=0
    # shellcheck disable=SC2086
    said=$("$root/scripts/"$command -h "$ZETTLIX_PG_STANDBY_DIR" -U postgres 2>&1) || status=$?
    [[ $status != 0 && $said == *"is a standby"*"on the primary"* ]] ||
        { echo "FAIL: $command on the standby said: $said"; exit 1; }
done
"$soak" --engine postgresql --faults failover --pghost "$ZETTLIX_PG_DIR" \
    --standby "$ZETTLIX_PG_STANDBY_DIR" "$@"

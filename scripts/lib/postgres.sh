# A private PostgreSQL server for the tests: a cluster in a temporary folder, reached
# only through its socket there, stopped and removed again on exit.

pg_bin() {
    ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1
}

# The server's options: its socket in its folder, no TCP; no flushes to the disk unless
# ZETTLIX_PG_FSYNC=on (what a benchmark of flushing needs).
pg_options() {
    echo "-k '$1' -c listen_addresses='' -c fsync=${ZETTLIX_PG_FSYNC:-off}"
}

# The command that starts the server of a folder, for pg_as_owner.
pg_ctl_start() {
    echo "'$(pg_bin)/pg_ctl' -D '$1/data' -l '$1/server.log' -w -o \"$(pg_options "$1")\" start >/dev/null"
}

# Says why the server of a folder did not start.
pg_did_not_start() {
    echo "zettlix: the $2 did not start:" >&2
    cat "$1"/*.log >&2
    return 1
}

# As root the server runs as the postgres user; otherwise as the caller.
pg_as_owner() {
    if [[ $(id -u) == 0 ]]; then
        su postgres -s /bin/sh -c "$1"
    else
        sh -c "$1"
    fi
}

# Starts the server and exports ZETTLIX_TEST_PGHOST, its socket folder. The caller's
# login name becomes a role of it.
pg_start() {
    local bin
    bin=$(pg_bin)
    [[ -n $bin ]] || { echo "zettlix: no PostgreSQL server installed" >&2; return 1; }
    ZETTLIX_PG_DIR=$(mktemp -d /tmp/zettlix-pg.XXXXXX)
    [[ $(id -u) == 0 ]] && chown postgres: "$ZETTLIX_PG_DIR"
    pg_as_owner "'$bin/initdb' -D '$ZETTLIX_PG_DIR/data' -A trust -U postgres --no-sync -E UTF8 \
        --locale=C.UTF-8 >'$ZETTLIX_PG_DIR/initdb.log' 2>&1 && $(pg_ctl_start "$ZETTLIX_PG_DIR")" ||
        pg_did_not_start "$ZETTLIX_PG_DIR" "test PostgreSQL server" || return 1
    local me
    me=$(id -un)
    [[ $me == postgres ]] ||
        psql -h "$ZETTLIX_PG_DIR" -U postgres -qc "CREATE ROLE \"$me\" LOGIN SUPERUSER" >/dev/null
    # Roles belong to the whole server: made once here, not by tests running side by side.
    psql -h "$ZETTLIX_PG_DIR" -U postgres -qc "CREATE ROLE zettlix_users NOLOGIN" >/dev/null
    psql -h "$ZETTLIX_PG_DIR" -U postgres -qc "CREATE ROLE zettlix_owner NOLOGIN" >/dev/null
    export ZETTLIX_TEST_PGHOST=$ZETTLIX_PG_DIR
}

# Restarts the server, as after an update (fast) or a crash (immediate): every connection
# is dropped.
pg_restart() {
    pg_as_owner "'$(pg_bin)/pg_ctl' -D '$ZETTLIX_PG_DIR/data' -m ${1:-fast} -w restart \
        -o \"$(pg_options "$ZETTLIX_PG_DIR")\" >/dev/null"
}

pg_stop() {
    [[ -n ${ZETTLIX_PG_DIR:-} ]] || return 0
    pg_as_owner "'$(pg_bin)/pg_ctl' -D '$ZETTLIX_PG_DIR/data' -m fast -w stop" >/dev/null 2>&1
    rm -rf "$ZETTLIX_PG_DIR"
    ZETTLIX_PG_DIR=
}

# A second server that follows the first (ZETTLIX_PG_DIR) as a synchronous standby: a
# commit is acknowledged once the standby has it. Exports ZETTLIX_PG_STANDBY_DIR.
pg_start_standby() {
    local bin
    bin=$(pg_bin)
    ZETTLIX_PG_STANDBY_DIR=$(mktemp -d /tmp/zettlix-pg.XXXXXX)
    [[ $(id -u) == 0 ]] && chown postgres: "$ZETTLIX_PG_STANDBY_DIR"
    # The primary waits for the standby from now on; the setting is given to the primary
    # alone, not written into its files, or the standby would copy it and wait for a
    # standby of its own once promoted.
    pg_as_owner "'$bin/pg_ctl' -D '$ZETTLIX_PG_DIR/data' -m fast -w restart \
        -o \"$(pg_options "$ZETTLIX_PG_DIR") -c synchronous_standby_names='*'\" >/dev/null &&
        '$bin/pg_basebackup' -h '$ZETTLIX_PG_DIR' -U postgres -D '$ZETTLIX_PG_STANDBY_DIR/data' \
        -R -X stream >'$ZETTLIX_PG_STANDBY_DIR/basebackup.log' 2>&1 &&
        $(pg_ctl_start "$ZETTLIX_PG_STANDBY_DIR")" ||
        pg_did_not_start "$ZETTLIX_PG_STANDBY_DIR" "standby server" || return 1
    # Ready once the primary counts it as its synchronous standby.
    local tries
    for ((tries = 0; tries < 300; ++tries)); do
        [[ $(psql -X -h "$ZETTLIX_PG_DIR" -U postgres -d postgres -Atc \
            "SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync'") == 1 ]] && break
        sleep 0.1
    done
    export ZETTLIX_PG_STANDBY_DIR
}

# The primary dies at once, as a machine that lost its power; the standby is promoted
# and accepts writes when this returns.
pg_fail_over() {
    local pid
    pid=$(head -n 1 "$ZETTLIX_PG_DIR/data/postmaster.pid")
    pkill -KILL -P "$pid" 2>/dev/null
    kill -KILL "$pid"
    pg_as_owner "'$(pg_bin)/pg_ctl' -D '$ZETTLIX_PG_STANDBY_DIR/data' -w promote" >/dev/null
}

pg_stop_standby() {
    [[ -n ${ZETTLIX_PG_STANDBY_DIR:-} ]] || return 0
    pg_as_owner "'$(pg_bin)/pg_ctl' -D '$ZETTLIX_PG_STANDBY_DIR/data' -m fast -w stop" >/dev/null 2>&1
    rm -rf "$ZETTLIX_PG_STANDBY_DIR"
    ZETTLIX_PG_STANDBY_DIR=
}

#!/usr/bin/env bash
# Across the network: a server of its own with TLS and a CA made here. The program
# connects verified (verify-full by default) and refuses, with a message that says what
# to configure, a server without a CA to check it by, a certificate for another host
# name, one from another CA and a server without TLS. A client certificate for one role
# does not log in as another; a password from ~/.pgpass works and shows nowhere.
set -euo pipefail
ROOT=$1
PROBE=$(realpath "$2")
source "$ROOT/scripts/lib/postgres.sh"

T=$(mktemp -d /tmp/zettlix-tls.XXXXXX)
chmod 755 "$T"
PG=$T/pg # the server's own: its data, logs, socket and key
DATA=$PG/data
cleanup() {
    pg_as_owner "'$(pg_bin)/pg_ctl' -D '$DATA' -m immediate -w stop" >/dev/null 2>&1 || true
    rm -rf "$T"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The CA, the server's certificate for "localhost", and a second CA that vouches for
# nobody here, all made by the administrator's command.
cd "$T"
cert() { "$ROOT/scripts/zettlix-pg-cert" "$@" >/dev/null || fail "zettlix-pg-cert $* failed"; }
cert ca "$T/ca"
cert ca "$T/other"
cert server "$T/ca" localhost
cp "$T/ca/ca.crt" "$T/ca.crt"
cp "$T/other/ca.crt" "$T/other.crt"
cp "$T/ca/localhost.crt" server.crt
cp "$T/ca/localhost.key" server.key

# The server: TCP on 127.0.0.1 with TLS; certificates for two roles, a password for one.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$PG"
cp server.crt server.key ca.crt "$PG/"
chmod 600 "$PG/server.key"
[[ $(id -u) == 0 ]] && chown -R postgres: "$PG"
pg_as_owner "'$(pg_bin)/initdb' -D '$DATA' -A trust -U postgres --no-sync -E UTF8 --locale=C.UTF-8 >'$PG/initdb.log' 2>&1" ||
    fail "initdb: $(cat "$PG/initdb.log")"
cat >"$DATA/pg_hba.conf" <<HBA
local all all trust
hostssl all zx_cert_a,zx_cert_b 127.0.0.1/32 cert clientcert=verify-full
hostssl all zx_pass 127.0.0.1/32 scram-sha-256
host all all 127.0.0.1/32 scram-sha-256
HBA
server_options() {
    echo "-k '$PG' -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c ssl=$1 \
        -c ssl_cert_file='$PG/server.crt' -c ssl_key_file='$PG/server.key' -c ssl_ca_file='$PG/ca.crt'"
}
pg_as_owner "'$(pg_bin)/pg_ctl' -D '$DATA' -l '$PG/server.log' -w -o \"$(server_options on)\" start >/dev/null" ||
    fail "the server did not start: $(cat "$PG/server.log")"
admin=(-h "$PG" -p "$port" -U postgres)
psql -X -q "${admin[@]}" -d postgres -c "CREATE ROLE zettlix_users NOLOGIN" -c "CREATE ROLE zettlix_owner NOLOGIN" -c "CREATE DATABASE notes"
"$ROOT/scripts/zettlix-pg-setup" notes "${admin[@]}" >/dev/null
for role in zx_cert_a zx_cert_b zx_pass; do
    "$ROOT/scripts/zettlix-pg-adduser" "$role" "${admin[@]}" >/dev/null
done
password='Geheim-7e1f-Passwort'
psql -X -q "${admin[@]}" -d postgres -c "ALTER ROLE zx_pass PASSWORD '$password'"

# A user of the program: a home of their own, with the alias in aliases.conf.
export HOME=$T/home XDG_CONFIG_HOME=$T/home/.config
mkdir -p "$XDG_CONFIG_HOME/zettlix"
unset PGSSLMODE PGSSLROOTCERT PGPASSFILE PGSSLCERT PGSSLKEY PGHOST PGSERVICE
alias_for() { # <connection> [CA file]
    {
        printf '[Zettlix]\nEngine=postgresql\nConnection=%s\n' "$1"
        if [[ -n ${2:-} ]]; then printf 'CA=%s\n' "$2"; fi
    } >"$XDG_CONFIG_HOME/zettlix/aliases.conf"
}
outputs=()
opens() { # <role>: the probe opens the database
    local out
    out=$("$PROBE" "$1" 2>&1) || fail "$1 could not open: $out"
    outputs+=("$out")
}
refused() { # <role> <words the message must hold>
    local out
    out=$("$PROBE" "$1" 2>&1) && fail "$1 opened where it must be refused"
    outputs+=("$out")
    [[ $out == *"$2"* ]] || fail "message without \"$2\": $out"
}
# zx_cert_a's client certificate, where libpq looks for it; only its owner reads the key.
mkdir -p "$HOME"
cert user "$T/ca" zx_cert_a "$HOME"
[[ $(stat -c %a "$HOME/.postgresql/postgresql.key") == 600 ]] || fail "the client key is readable by others"
rm "$HOME/.postgresql/root.crt" # CA= names it first
status=0
"$ROOT/scripts/zettlix-pg-cert" user "$T/ca" "x/CN=zx_cert_b" "$HOME" >/dev/null 2>&1 || status=$?
((status == 2)) || fail "a login name with a slash went into a certificate's subject"
printf 'localhost:%s:notes:zx_pass:%s\n' "$port" "$password" >"$HOME/.pgpass"
chmod 600 "$HOME/.pgpass"

# Verified: the CA named in aliases.conf, or found where libpq looks.
alias_for "host=localhost port=$port dbname=notes user=zx_pass" "$T/ca.crt"
opens zx_pass
alias_for "host=localhost port=$port dbname=notes user=zx_pass"
refused zx_pass "CA="
cp ca.crt "$HOME/.postgresql/root.crt"
opens zx_pass
rm "$HOME/.postgresql/root.crt"
# A certificate for another name, from another CA: refused, and why.
alias_for "host=127.0.0.1 port=$port dbname=notes user=zx_pass" "$T/ca.crt"
refused zx_pass "another host name"
alias_for "host=localhost port=$port dbname=notes user=zx_pass" "$T/other.crt"
refused zx_pass "not signed by the CA"
# What the configuration says otherwise holds: here, no verification at all.
alias_for "host=localhost port=$port dbname=notes user=zx_pass sslmode=require"
opens zx_pass

# The client certificate of zx_cert_a logs in as zx_cert_a and as nobody else.
alias_for "host=localhost port=$port dbname=notes user=zx_cert_a" "$T/ca.crt"
opens zx_cert_a
alias_for "host=localhost port=$port dbname=notes user=zx_cert_b" "$T/ca.crt"
refused zx_cert_b "certificate authentication failed"
# The server knows the user as zx_cert_a; a program run by another login name stops.
alias_for "host=localhost port=$port dbname=notes user=zx_cert_a" "$T/ca.crt"
out=$("$PROBE" zx_cert_b 2>&1) && fail "the program took zx_cert_a for zx_cert_b"
[[ $out == *'knows you as "zx_cert_a"'* ]] || fail "identity message: $out"

# A server without TLS is refused, not used unencrypted.
pg_as_owner "'$(pg_bin)/pg_ctl' -D '$DATA' -l '$PG/server.log' -w -m fast -o \"$(server_options off)\" restart >/dev/null" ||
    fail "the server did not restart: $(cat "$PG/server.log")"
alias_for "host=localhost port=$port dbname=notes user=zx_pass" "$T/ca.crt"
refused zx_pass "offers no encryption"
# The local socket is no network: it stays as it was.
alias_for "host=$PG port=$port dbname=notes user=zx_pass"
opens zx_pass

for out in "${outputs[@]}"; do
    [[ $out != *"$password"* ]] || fail "the password shows: $out"
done
grep -q "$password" "$PG/server.log" && fail "the password is in the server's log"
echo "PASS: TLS"

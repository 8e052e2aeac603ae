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
# Run again, it finds the tables up to date.
again=$("$ROOT/scripts/zettlix-pg-setup" "$db" "${admin[@]}")
[[ $again == *"up to date"* ]] || { echo "FAIL: a second set-up did not find the tables up to date"; exit 1; }
# Both commands explain themselves and refuse what looks like an option in place of a name.
for command in zettlix-pg-setup zettlix-pg-adduser; do
    help=$("$ROOT/scripts/$command" --help) || { echo "FAIL: $command --help failed"; exit 1; }
    [[ $help == Usage:* && $help == *psql* ]] || { echo "FAIL: $command --help said: $help"; exit 1; }
    status=0
    "$ROOT/scripts/$command" --frob "${admin[@]}" >/dev/null 2>&1 || status=$?
    ((status == 2)) || { echo "FAIL: $command took --frob for a name"; exit 1; }
    # psql's own answers without a connection are no run of the command.
    for option in --help -V; do
        status=0
        "$ROOT/scripts/$command" zx_name "$option" >/dev/null 2>&1 || status=$?
        ((status == 2)) || { echo "FAIL: $command took psql's $option for a run"; exit 1; }
    done
done
[[ -z $(psql -X -q "${admin[@]}" -d postgres -Atc "SELECT 1 FROM pg_roles WHERE rolname LIKE '-%'") ]] ||
    { echo "FAIL: a role named like an option"; exit 1; }
user="zx_user_$$"
"$ROOT/scripts/zettlix-pg-adduser" "$user" "${admin[@]}" >/dev/null
# Adding a user again changes nothing and says so; a role that lacks something gets it.
again=$("$ROOT/scripts/zettlix-pg-adduser" "$user" "${admin[@]}")
[[ $again == *"existed already"*"nothing changed"* ]] || { echo "FAIL: adding again said: $again"; exit 1; }
psql -X -q "${admin[@]}" -d postgres -c "ALTER ROLE \"$user\" NOLOGIN; REVOKE zettlix_users FROM \"$user\""
"$ROOT/scripts/zettlix-pg-adduser" "$user" "${admin[@]}" >/dev/null
[[ $(psql -X -q "${admin[@]}" -d postgres -Atc "SELECT rolcanlogin AND pg_has_role(rolname, 'zettlix_users', 'MEMBER') FROM pg_roles WHERE rolname = '$user'") == t ]] ||
    { echo "FAIL: adding again did not give what was missing"; exit 1; }
# A name that is no plain identifier is quoted, not run.
"$ROOT/scripts/zettlix-pg-adduser" 'x"; DROP DATABASE postgres; --' "${admin[@]}" >/dev/null
psql -X -q "${admin[@]}" -d postgres -Atc "SELECT count(*) FROM pg_database WHERE datname = 'postgres'" | grep -qx 1 ||
    { echo "FAIL: a user name ran as SQL"; exit 1; }
# A role with rights beyond a member's is refused and left as it was; a member's idle
# transactions end.
for role in zettlix_owner postgres; do
    status=0
    said=$("$ROOT/scripts/zettlix-pg-adduser" "$role" "${admin[@]}" 2>&1) || status=$?
    [[ $status != 0 && $said == *"rights beyond a member's"* ]] ||
        { echo "FAIL: adding $role said: $said"; exit 1; }
done
[[ $(psql -X -q "${admin[@]}" -d postgres -Atc "SELECT rolcanlogin FROM pg_roles WHERE rolname = 'zettlix_owner'") == f ]] ||
    { echo "FAIL: the owner role may log in"; exit 1; }
[[ $(psql -X -q -h "$ZETTLIX_TEST_PGHOST" -U "$user" -d postgres -Atc "SHOW idle_in_transaction_session_timeout") == 5min ]] ||
    { echo "FAIL: a member's idle transactions do not end"; exit 1; }
owner=$(psql -X -q "${admin[@]}" -d "$db" -Atc "SELECT tableowner FROM pg_tables WHERE tablename = 'notiz'")
[[ $owner == zettlix_owner ]] || { echo "FAIL: notiz belongs to $owner"; exit 1; }
# The user's program opens it and writes under the user's name; the owner may not log in.
"$PROBE" "host=$ZETTLIX_TEST_PGHOST dbname=$db user=$user" "$user" || { echo "FAIL: the user cannot use it"; exit 1; }
psql -X -q -h "$ZETTLIX_TEST_PGHOST" -U zettlix_owner -d "$db" -c "SELECT 1" >/dev/null 2>&1 &&
    { echo "FAIL: the owner role logs in"; exit 1; }

# A search laid by an older set-up kept the folded texts and their index on the notes,
# which every write paid for: they move to the search's own tables, the notes found there.
psql -X -q -v ON_ERROR_STOP=1 "${admin[@]}" -d "$db" >/dev/null <<'SQL'
SET ROLE zettlix_owner;
DROP TRIGGER notiz_search_queue ON public.notiz;
DROP TRIGGER notiz_search_truncated ON public.notiz;
DROP TABLE public.zettlix_search_notes, public.zettlix_search_queue;
ALTER TABLE public.notiz ADD COLUMN zettlix_folded text
    GENERATED ALWAYS AS (public.zettlix_search_text("Betref", "Absender", "Notiz")) STORED;
CREATE INDEX notiz_search_folded ON public.notiz
    USING gin (zettlix_folded zettlix_trgm.gin_trgm_ops) WHERE NOT "Privat";
INSERT INTO public.notiz VALUES ('2020-01-01', 'bert', 'Vorrat', 'Käsebrot', FALSE);
SQL
"$ROOT/scripts/zettlix-pg-setup" "$db" "${admin[@]}" >/dev/null
[[ $(psql -X -q "${admin[@]}" -d "$db" -Atc "SELECT count(*) FROM pg_attribute
        WHERE attrelid = 'public.notiz'::regclass AND attname = 'zettlix_folded' AND NOT attisdropped") == 0 ]] ||
    { echo "FAIL: the notes still keep their folded texts"; exit 1; }
[[ $(psql -X -q -h "$ZETTLIX_TEST_PGHOST" -U "$user" -d "$db" -Atc "SELECT \"Betref\" FROM public.zettlix_search('kasebrot')") == Vorrat ]] ||
    { echo "FAIL: a note of before is not found after the set-up"; exit 1; }

# The tables of the first Zettlix (schema 1), set up as its set-up command did on a server
# of the time, where anybody could create objects in the schema public, come up to date:
# bin numbers a member chose (up to the largest a bigint holds) no longer collide with the
# server's, and an operator a member planted keeps the upgrade from running.
old="zettlix_old_$$"
trap 'psql -X -q "${admin[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1
      psql -X -q "${admin[@]}" -d postgres -c "DROP DATABASE IF EXISTS $old WITH (FORCE)" >/dev/null 2>&1' EXIT
psql -X -q "${admin[@]}" -d postgres -c "CREATE DATABASE $old"
{
    echo "GRANT CREATE ON SCHEMA public TO PUBLIC;"
    echo "GRANT USAGE, CREATE ON SCHEMA public TO zettlix_owner; BEGIN; SET ROLE zettlix_owner;"
    cat "$ROOT/tests/store/data/zettlix-schema-1.sql"
    echo "COMMIT;"
} | psql -X -q -v ON_ERROR_STOP=1 "${admin[@]}" -d "$old" >/dev/null
as_user() { psql -X -q -v ON_ERROR_STOP=1 -h "$ZETTLIX_TEST_PGHOST" -U "$user" -d "$old" "$@"; }
as_user -c "INSERT INTO no_loe (\"Nr\", \"Zeitmarke\", \"Absender\", \"Betref\", \"Privat\")
     VALUES (1, now(), '$user', 'vorab', TRUE), (9223372036854775807, now(), '$user', 'vorab', TRUE)" >/dev/null
# Counters a member set to the end of their range or renamed, and a bin number at the
# bottom of the range, would leave the upgraded tables unusable: they are repaired, and
# the set-up says so.
as_user -c "INSERT INTO no_loe (\"Nr\", \"Zeitmarke\", \"Absender\", \"Betref\", \"Privat\")
     VALUES (-9223372036854775808, now(), '$user', 'ganz unten', TRUE)" >/dev/null
as_user -c "UPDATE zettlix_changes SET seq = 9223372036854775807 WHERE tbl = 'notiz';
    UPDATE zettlix_changes SET tbl = 'verloren' WHERE tbl = 'no_loe'" >/dev/null
as_user -c "CREATE FUNCTION public.mal_eq(varchar, name) RETURNS boolean LANGUAGE sql AS 'SELECT true';
    CREATE OPERATOR public.= (LEFTARG = varchar, RIGHTARG = name, FUNCTION = public.mal_eq)" >/dev/null
"$PROBE" "host=$ZETTLIX_TEST_PGHOST dbname=$old user=$user" "$user" 2>/dev/null &&
    { echo "FAIL: the program used tables of schema 1"; exit 1; }
refused=$("$ROOT/scripts/zettlix-pg-setup" "$old" "${admin[@]}" 2>&1) &&
    { echo "FAIL: set up beside a planted operator"; exit 1; }
[[ $refused == *"operator public.=(character varying,name)"* ]] ||
    { echo "FAIL: the planted objects are not named: $refused"; exit 1; }
psql -X -q "${admin[@]}" -d "$old" -c "DROP OPERATOR public.= (varchar, name); DROP FUNCTION public.mal_eq(varchar, name)"
upgrade=$("$ROOT/scripts/zettlix-pg-setup" "$old" "${admin[@]}" 2>&1)
[[ $upgrade == *"brought to schema 3"* ]] || { echo "FAIL: schema 1 was not brought up to date: $upgrade"; exit 1; }
[[ $upgrade == *"repaired: counters of other names removed; missing counters added; counters at the end of their range set to 0"* ]] ||
    { echo "FAIL: the repairs are not named: $upgrade"; exit 1; }
"$PROBE" "host=$ZETTLIX_TEST_PGHOST dbname=$old user=$user" "$user" --to-bin ||
    { echo "FAIL: the user cannot use the upgraded tables"; exit 1; }
# The bin's rows numbered anew in the order they arrived; the server counts on beyond them.
[[ $(psql -X -q "${admin[@]}" -d "$old" -Atc "SELECT string_agg(\"Nr\" || ' ' || \"Betref\", ', ' ORDER BY \"Nr\") FROM no_loe") == "1 ganz unten, 2 vorab, 3 vorab, "[4-9]" Probe" ]] ||
    { echo "FAIL: the bin was not numbered anew"; exit 1; }
[[ $(psql -X -q "${admin[@]}" -d "$old" -Atc "SELECT string_agg(tbl || ' ' || seq, ', ' ORDER BY tbl) FROM zettlix_changes") == "no_loe 1, notiz 2" ]] ||
    { echo "FAIL: the counters do not count from 0"; exit 1; }
as_user -c "UPDATE zettlix_changes SET seq = 0" >/dev/null 2>&1 && { echo "FAIL: a user changed the counters"; exit 1; }
as_user -c "CREATE FUNCTION public.again() RETURNS int LANGUAGE sql AS 'SELECT 1'" >/dev/null 2>&1 &&
    { echo "FAIL: a user still creates objects in public"; exit 1; }
psql -X -q "${admin[@]}" -d postgres -c "DROP ROLE \"$user\"; DROP ROLE \"x\"\"; DROP DATABASE postgres; --\"" >/dev/null 2>&1 || true
echo "PASS: pg setup"

-- Who may do what with the Zettlix tables, and the triggers that count and announce
-- every change. zettlix-pg-setup runs this as the tables' owner after creating or
-- upgrading the tables; it may run again at any time.
--
-- Users of the group are login roles named as their login names and members of
-- zettlix_users; the tables belong to a role no desktop logs in as, since an owner
-- (like a superuser) passes by row-level security. Every function names its objects
-- with their schema and searches only pg_catalog and, last, pg_temp: a member's
-- temporary objects never stand in for the tables a function means.

-- A counter for each note table, and nothing else there: on servers of the first schema
-- members could change the counters, and a renamed row or a count at the end of the
-- range stops every announcement or every write. What is repaired is named.
DO $$
DECLARE
    repaired text[] := '{}';
BEGIN
    DELETE FROM public.zettlix_changes WHERE tbl NOT IN ('notiz', 'no_loe');
    IF FOUND THEN
        repaired := repaired || 'counters of other names removed'::text;
    END IF;
    INSERT INTO public.zettlix_changes
        SELECT t, 0 FROM pg_catalog.unnest(ARRAY['notiz', 'no_loe']) t
        WHERE NOT EXISTS (SELECT FROM public.zettlix_changes c WHERE c.tbl = t);
    IF FOUND THEN
        repaired := repaired || 'missing counters added'::text;
    END IF;
    UPDATE public.zettlix_changes SET seq = 0 WHERE seq < 0 OR seq > 4611686018427387904;
    IF FOUND THEN
        repaired := repaired || 'counters at the end of their range set to 0'::text;
    END IF;
    IF pg_catalog.cardinality(repaired) > 0 THEN
        RAISE WARNING 'repaired: %', pg_catalog.array_to_string(repaired, '; ');
    END IF;
END $$;

-- Every change counts, whoever makes it; only these triggers change the counters.
CREATE OR REPLACE FUNCTION public.zettlix_count() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF TG_RELID NOT IN ('public.notiz'::regclass, 'public.no_loe'::regclass) THEN
        RAISE EXCEPTION 'zettlix_count counts only the note tables' USING ERRCODE = '42501';
    END IF;
    UPDATE public.zettlix_changes SET seq = seq + 1 WHERE tbl = TG_TABLE_NAME;
    RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION public.zettlix_notify() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    -- The server's notification queue is everybody's: a session that listens inside a
    -- transaction it never ends holds everything sent since, until the queue is full and
    -- every commit that notifies fails. Past nine tenths the change goes unannounced
    -- instead; the counters hold it, and the next change announced after the queue moved
    -- again brings it to every desktop.
    IF pg_catalog.pg_notification_queue_usage() < 0.9 THEN
        PERFORM pg_catalog.pg_notify('zettlix_changes',
                                     TG_TABLE_NAME || ' ' || pg_catalog.pg_backend_pid());
    END IF;
    RETURN NULL;
END $$;

-- Every change of a note is journaled with the role that made it; a restore is an insert
-- of a note whose bin row is still there, a deletion removes a note. Entries older than 30
-- days go, now and then, so the journal never grows without bound.
CREATE OR REPLACE FUNCTION public.zettlix_journal_note() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    note public.notiz;
    what text;
    entry bigint;
BEGIN
    IF TG_RELID <> 'public.notiz'::regclass THEN
        RAISE EXCEPTION 'zettlix_journal_note journals only the notes' USING ERRCODE = '42501';
    END IF;
    IF TG_OP = 'DELETE' THEN
        note := OLD;
        what := 'deleted';
    ELSIF TG_OP = 'UPDATE' THEN
        note := NEW;
        what := 'changed';
        -- A public note made private leaves the others' view: they read that as its old
        -- self gone, since the entry of its new self is hidden from them. (Its sender and
        -- time stamp never change.)
        IF NOT OLD."Privat" AND NEW."Privat" THEN
            INSERT INTO public.zettlix_journal (at, kind, "Zeitmarke", "Absender", "Betref", "Privat", who)
                VALUES (pg_catalog.timezone('UTC', pg_catalog.now()), 'deleted', OLD."Zeitmarke",
                        OLD."Absender", OLD."Betref", OLD."Privat", session_user);
        END IF;
    ELSE
        note := NEW;
        what := CASE WHEN EXISTS (SELECT FROM public.no_loe b
                                  WHERE b."Zeitmarke" = note."Zeitmarke"
                                    AND b."Absender" = note."Absender"
                                    AND b."Betref" = note."Betref")
                     THEN 'restored' ELSE 'new' END;
    END IF;
    INSERT INTO public.zettlix_journal (at, kind, "Zeitmarke", "Absender", "Betref", "Privat", who)
        VALUES (pg_catalog.timezone('UTC', pg_catalog.now()), what, note."Zeitmarke",
                note."Absender", note."Betref", note."Privat", session_user)
        RETURNING id INTO entry;
    IF entry % 64 = 0 THEN
        DELETE FROM public.zettlix_journal
            WHERE at < pg_catalog.timezone('UTC', pg_catalog.now()) - interval '30 days';
    END IF;
    RETURN NULL;
END $$;

-- The program reads the journal alone, without counting the notes, where it tells every
-- change a user may see.
COMMENT ON FUNCTION public.zettlix_journal_note() IS 'zettlix journal rules 2: tells every change a user may see';

-- A writer takes its tables' counter rows before it writes, so that it knows the counts
-- of its own commit exactly; one that writes both tables takes them in the order of their
-- names, so that two writers never wait for each other in a circle.
CREATE OR REPLACE FUNCTION public.zettlix_lock_counter(t text) RETURNS bigint
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT seq FROM public.zettlix_changes WHERE tbl = t FOR UPDATE
$$;

-- A note keeps its sender and time stamp; only its author makes it private or public.
CREATE OR REPLACE FUNCTION public.zettlix_keep_author() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF NEW."Absender" IS DISTINCT FROM OLD."Absender"
       OR NEW."Zeitmarke" IS DISTINCT FROM OLD."Zeitmarke"
       OR (NEW."Privat" IS DISTINCT FROM OLD."Privat" AND OLD."Absender" <> session_user) THEN
        RAISE EXCEPTION 'a note keeps its sender, its time stamp and, but for its author, its privacy'
            USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END $$;

-- A member writes under another user's name only by moving a note: a bin row of another
-- user's note is a deletion, and the note was deleted in the same transaction; a note of
-- another user's is a restore, and its bin row is gone when the transaction ends. Without
-- these, a copy into the bin kept beside the note could come back as a second note under
-- its author's name. The administrator (a superuser: an import, say) is not held to it.
CREATE OR REPLACE FUNCTION public.zettlix_moved() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    left_behind boolean;
BEGIN
    IF NEW."Absender" = session_user
       OR (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = session_user) THEN
        RETURN NULL;
    END IF;
    IF TG_RELID = 'public.no_loe'::regclass THEN
        -- The note must also have been deleted in this very transaction: renamed instead,
        -- it would leave no note of the copy's key behind and yet live on. The journal's
        -- rows of this transaction are the ones it inserted, all stamped with its start.
        SELECT EXISTS (SELECT FROM public.notiz n WHERE n."Zeitmarke" = NEW."Zeitmarke"
                         AND n."Absender" = NEW."Absender" AND n."Betref" = NEW."Betref")
               OR NOT EXISTS (
                   SELECT FROM public.zettlix_journal j
                   WHERE j.at = CAST(pg_catalog.timezone('UTC', pg_catalog.now()) AS timestamp(0))
                     AND j.kind = 'deleted' AND j."Zeitmarke" = NEW."Zeitmarke"
                     AND j."Absender" = NEW."Absender" AND j."Betref" = NEW."Betref"
                     AND j.xmin = CAST(pg_catalog.pg_current_xact_id() AS xid))
            INTO left_behind;
    ELSE
        SELECT EXISTS (SELECT FROM public.no_loe b WHERE b."Zeitmarke" = NEW."Zeitmarke"
                         AND b."Absender" = NEW."Absender" AND b."Betref" = NEW."Betref")
            INTO left_behind;
    END IF;
    IF left_behind THEN
        RAISE EXCEPTION 'new row violates row-level security policy: another user''s note is only moved between the notes and the bin, not copied'
            USING ERRCODE = '42501';
    END IF;
    RETURN NULL;
END $$;

REVOKE ALL ON FUNCTION public.zettlix_count(), public.zettlix_notify(),
    public.zettlix_keep_author(), public.zettlix_lock_counter(text), public.zettlix_moved(),
    public.zettlix_journal_note()
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zettlix_lock_counter(text) TO zettlix_users;

DROP TRIGGER IF EXISTS notiz_counts ON public.notiz;
DROP TRIGGER IF EXISTS no_loe_counts ON public.no_loe;
DROP TRIGGER IF EXISTS notiz_notifies ON public.notiz;
DROP TRIGGER IF EXISTS no_loe_notifies ON public.no_loe;
DROP TRIGGER IF EXISTS notiz_keeps_author ON public.notiz;
DROP TRIGGER IF EXISTS notiz_moved ON public.notiz;
DROP TRIGGER IF EXISTS no_loe_moved ON public.no_loe;
DROP TRIGGER IF EXISTS notiz_journaled ON public.notiz;
CREATE TRIGGER notiz_counts AFTER INSERT OR UPDATE OR DELETE ON public.notiz
    FOR EACH ROW EXECUTE FUNCTION public.zettlix_count();
CREATE TRIGGER no_loe_counts AFTER INSERT OR UPDATE OR DELETE ON public.no_loe
    FOR EACH ROW EXECUTE FUNCTION public.zettlix_count();
CREATE TRIGGER notiz_notifies AFTER INSERT OR UPDATE OR DELETE ON public.notiz
    FOR EACH STATEMENT EXECUTE FUNCTION public.zettlix_notify();
CREATE TRIGGER no_loe_notifies AFTER INSERT OR UPDATE OR DELETE ON public.no_loe
    FOR EACH STATEMENT EXECUTE FUNCTION public.zettlix_notify();
CREATE TRIGGER notiz_keeps_author BEFORE UPDATE ON public.notiz
    FOR EACH ROW EXECUTE FUNCTION public.zettlix_keep_author();
CREATE TRIGGER notiz_journaled AFTER INSERT OR UPDATE OR DELETE ON public.notiz
    FOR EACH ROW EXECUTE FUNCTION public.zettlix_journal_note();
CREATE CONSTRAINT TRIGGER notiz_moved AFTER INSERT ON public.notiz
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.zettlix_moved();
CREATE CONSTRAINT TRIGGER no_loe_moved AFTER INSERT ON public.no_loe
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.zettlix_moved();

-- A note's text holds at most 1 MB, as Zettlix writes it, whatever program writes it:
-- every desktop reads the bin's rows. Rows stored before keep what they hold.
ALTER TABLE public.notiz DROP CONSTRAINT IF EXISTS notiz_size;
ALTER TABLE public.notiz ADD CONSTRAINT notiz_size
    CHECK (pg_catalog.octet_length("Notiz") <= 1048576) NOT VALID;
ALTER TABLE public.no_loe DROP CONSTRAINT IF EXISTS no_loe_size;
ALTER TABLE public.no_loe ADD CONSTRAINT no_loe_size
    CHECK (pg_catalog.octet_length("Notiz") <= 1048576) NOT VALID;

REVOKE ALL ON public.notiz, public.no_loe, public.zettlix_changes, public.zettlix_schema,
    public.zettlix_journal FROM zettlix_users;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM zettlix_users;
GRANT SELECT, INSERT, UPDATE, DELETE ON public.notiz TO zettlix_users;
GRANT SELECT, DELETE ON public.no_loe TO zettlix_users;
GRANT INSERT ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat") ON public.no_loe
    TO zettlix_users;
GRANT SELECT ON public.zettlix_changes, public.zettlix_schema, public.zettlix_journal
    TO zettlix_users;

ALTER TABLE public.notiz ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.no_loe ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.zettlix_journal ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS notiz_read ON public.notiz;
DROP POLICY IF EXISTS notiz_change ON public.notiz;
DROP POLICY IF EXISTS notiz_delete ON public.notiz;
DROP POLICY IF EXISTS notiz_insert ON public.notiz;
DROP POLICY IF EXISTS no_loe_read ON public.no_loe;
DROP POLICY IF EXISTS no_loe_delete ON public.no_loe;
DROP POLICY IF EXISTS no_loe_insert ON public.no_loe;
DROP POLICY IF EXISTS zettlix_journal_read ON public.zettlix_journal;

-- A user reads, changes and deletes the public notes and their own private ones.
CREATE POLICY notiz_read ON public.notiz FOR SELECT
    USING (NOT "Privat" OR "Absender" = session_user);
CREATE POLICY notiz_change ON public.notiz FOR UPDATE
    USING (NOT "Privat" OR "Absender" = session_user)
    WITH CHECK (NOT "Privat" OR "Absender" = session_user);
CREATE POLICY notiz_delete ON public.notiz FOR DELETE
    USING (NOT "Privat" OR "Absender" = session_user);
-- A new note is the user's own, unless it comes back from the bin exactly as it lies
-- there (anyone may restore a public note, which keeps its sender).
CREATE POLICY notiz_insert ON public.notiz FOR INSERT
    WITH CHECK ("Absender" = session_user OR EXISTS (
        SELECT FROM public.no_loe b
        WHERE b."Zeitmarke" = notiz."Zeitmarke" AND b."Absender" = notiz."Absender"
          AND b."Betref" = notiz."Betref" AND b."Notiz" IS NOT DISTINCT FROM notiz."Notiz"
          AND b."Privat" = notiz."Privat"));

CREATE POLICY no_loe_read ON public.no_loe FOR SELECT
    USING (NOT "Privat" OR "Absender" = session_user);
CREATE POLICY no_loe_delete ON public.no_loe FOR DELETE
    USING (NOT "Privat" OR "Absender" = session_user);
-- A bin row is the user's own, or a public note exactly as it stands (a deletion).
-- Rows of the bin are never changed.
CREATE POLICY no_loe_insert ON public.no_loe FOR INSERT
    WITH CHECK ("Absender" = session_user OR EXISTS (
        SELECT FROM public.notiz n
        WHERE n."Zeitmarke" = no_loe."Zeitmarke" AND n."Absender" = no_loe."Absender"
          AND n."Betref" = no_loe."Betref" AND n."Notiz" IS NOT DISTINCT FROM no_loe."Notiz"
          AND n."Privat" = no_loe."Privat" AND NOT n."Privat"));

-- A private note's entries are its author's alone.
CREATE POLICY zettlix_journal_read ON public.zettlix_journal FOR SELECT
    USING (NOT "Privat" OR "Absender" = session_user);

UPDATE public.zettlix_schema SET version = 3;

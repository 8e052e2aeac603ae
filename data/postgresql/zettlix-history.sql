-- The versions of the notes: every state a note's text, subject or privacy was saved in,
-- and the state it was deleted in, with the role that wrote it and when. The owner's
-- trigger keeps them whatever program writes; members only read them, as they read the
-- notes: the versions of a private note are its author's alone. Laid by zettlix-pg-setup
-- after zettlix-rules.sql, as the tables' owner; it may run again at any time.

CREATE TABLE IF NOT EXISTS public.zettlix_versions (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    -- UTC, to the second; none for the state a note had before versions were kept.
    at timestamp(0) without time zone,
    kind text NOT NULL CHECK (kind IN ('earlier', 'new', 'changed', 'deleted', 'restored')),
    "Zeitmarke" timestamp(0) without time zone NOT NULL,
    "Absender" varchar(150) NOT NULL,
    "Betref" varchar(50) NOT NULL,
    "Notiz" text,
    "Privat" boolean NOT NULL,
    -- The subject this save replaced.
    renamed_from varchar(50),
    who text
);
-- A note keeps its sender and time stamp through every save: they find its versions.
CREATE INDEX IF NOT EXISTS zettlix_versions_note
    ON public.zettlix_versions ("Absender", "Zeitmarke", id);

-- How long versions are kept: all of the last "days", at most "most" of a note, and of
-- the older ones the last of each month. The administrator sets it.
CREATE TABLE IF NOT EXISTS public.zettlix_history_keep (
    only_row boolean PRIMARY KEY DEFAULT TRUE CHECK (only_row),
    days integer NOT NULL CHECK (days >= 1),
    most integer NOT NULL CHECK (most >= 1)
);
INSERT INTO public.zettlix_history_keep VALUES (TRUE, 90, 100) ON CONFLICT DO NOTHING;

CREATE OR REPLACE FUNCTION public.zettlix_keep_version() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    now_utc constant timestamp(0) := pg_catalog.timezone('UTC', pg_catalog.now());
    note public.notiz;
    what text;
    renamed varchar(50);
    keep_days integer;
    keep_most integer;
    kept bigint;
BEGIN
    IF TG_RELID <> 'public.notiz'::regclass THEN
        RAISE EXCEPTION 'zettlix_keep_version keeps only the notes' USING ERRCODE = '42501';
    END IF;
    IF TG_OP = 'DELETE' THEN
        note := OLD;
        what := 'deleted';
    ELSIF TG_OP = 'UPDATE' THEN
        IF NEW."Betref" IS NOT DISTINCT FROM OLD."Betref"
           AND NEW."Notiz" IS NOT DISTINCT FROM OLD."Notiz"
           AND NEW."Privat" IS NOT DISTINCT FROM OLD."Privat" THEN
            RETURN NULL;
        END IF;
        note := NEW;
        what := 'changed';
        IF NEW."Betref" <> OLD."Betref" THEN
            renamed := OLD."Betref";
        END IF;
        -- A note saved for the first time since versions were kept leaves its state
        -- before as a version of unknown time and author.
        IF NOT EXISTS (SELECT FROM public.zettlix_versions v
                       WHERE v."Absender" = OLD."Absender" AND v."Zeitmarke" = OLD."Zeitmarke"
                         AND v."Betref" = OLD."Betref") THEN
            INSERT INTO public.zettlix_versions (kind, "Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
                VALUES ('earlier', OLD."Zeitmarke", OLD."Absender", OLD."Betref", OLD."Notiz", OLD."Privat");
        END IF;
        -- A note made private takes its versions along.
        IF NEW."Privat" AND NOT OLD."Privat" THEN
            UPDATE public.zettlix_versions SET "Privat" = TRUE
                WHERE "Absender" = OLD."Absender" AND "Zeitmarke" = OLD."Zeitmarke" AND NOT "Privat";
        END IF;
    ELSE
        note := NEW;
        -- A restore inserts the note while its bin row is still there.
        what := CASE WHEN EXISTS (SELECT FROM public.no_loe b
                                  WHERE b."Zeitmarke" = note."Zeitmarke"
                                    AND b."Absender" = note."Absender"
                                    AND b."Betref" = note."Betref")
                     THEN 'restored' ELSE 'new' END;
    END IF;
    INSERT INTO public.zettlix_versions
            (at, kind, "Zeitmarke", "Absender", "Betref", "Notiz", "Privat", renamed_from, who)
        VALUES (now_utc, what, note."Zeitmarke", note."Absender", note."Betref", note."Notiz",
                note."Privat", renamed, session_user)
        RETURNING id INTO kept;
    IF TG_OP = 'DELETE' THEN
        RETURN NULL;
    END IF;
    SELECT days, most INTO keep_days, keep_most FROM public.zettlix_history_keep;
    -- Beyond the newest "most" versions of the note, the older go.
    DELETE FROM public.zettlix_versions
        WHERE "Absender" = note."Absender" AND "Zeitmarke" = note."Zeitmarke"
          AND id < (SELECT v.id FROM public.zettlix_versions v
                    WHERE v."Absender" = note."Absender" AND v."Zeitmarke" = note."Zeitmarke"
                    ORDER BY v.id DESC LIMIT 1 OFFSET COALESCE(keep_most, 100) - 1);
    -- Now and then the versions older than "days" are thinned to the last of each month;
    -- every save would cost a quarter more.
    IF kept % 16 = 0 THEN
        DELETE FROM public.zettlix_versions WHERE id IN (
            SELECT o.id FROM (
                SELECT v.id, COALESCE(v.at, '-infinity') AS at,
                       pg_catalog.lag(pg_catalog.date_trunc('month', COALESCE(v.at, '-infinity')))
                           OVER (ORDER BY v.id DESC) AS later_month
                FROM public.zettlix_versions v
                WHERE v."Absender" = note."Absender" AND v."Zeitmarke" = note."Zeitmarke") o
            WHERE o.later_month = pg_catalog.date_trunc('month', o.at)
              AND o.at < now_utc - pg_catalog.make_interval(days => COALESCE(keep_days, 90)));
    END IF;
    RETURN NULL;
END $$;

REVOKE ALL ON FUNCTION public.zettlix_keep_version() FROM PUBLIC;
DROP TRIGGER IF EXISTS notiz_versions ON public.notiz;
CREATE TRIGGER notiz_versions AFTER INSERT OR UPDATE OR DELETE ON public.notiz
    FOR EACH ROW EXECUTE FUNCTION public.zettlix_keep_version();

-- A note purged from the bin comes back from its last version, under its key, when the
-- caller may read that version: their own note, or anybody's public one. False where it
-- is not purged (back already, or its key taken).
CREATE OR REPLACE FUNCTION public.zettlix_bring_back(version bigint) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v public.zettlix_versions;
BEGIN
    SELECT * INTO v FROM public.zettlix_versions
        WHERE id = version AND kind = 'deleted' AND (NOT "Privat" OR "Absender" = session_user);
    IF NOT FOUND
       OR EXISTS (SELECT FROM public.zettlix_versions w
                  WHERE w."Absender" = v."Absender" AND w."Zeitmarke" = v."Zeitmarke"
                    AND w.id > v.id
                    AND (w."Betref" = v."Betref" OR w.renamed_from = v."Betref"))
       OR EXISTS (SELECT FROM public.no_loe b WHERE b."Zeitmarke" = v."Zeitmarke"
                    AND b."Absender" = v."Absender" AND b."Betref" = v."Betref") THEN
        RETURN FALSE;
    END IF;
    INSERT INTO public.notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
        VALUES (v."Zeitmarke", v."Absender", v."Betref", v."Notiz", v."Privat");
    RETURN TRUE;
EXCEPTION WHEN unique_violation THEN
    RETURN FALSE;
END $$;
REVOKE ALL ON FUNCTION public.zettlix_bring_back(bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zettlix_bring_back(bigint) TO zettlix_users;

REVOKE ALL ON public.zettlix_versions, public.zettlix_history_keep FROM zettlix_users;
GRANT SELECT ON public.zettlix_versions, public.zettlix_history_keep TO zettlix_users;
ALTER TABLE public.zettlix_versions ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS zettlix_versions_read ON public.zettlix_versions;
CREATE POLICY zettlix_versions_read ON public.zettlix_versions FOR SELECT
    USING (NOT "Privat" OR "Absender" = session_user);

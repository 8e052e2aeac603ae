-- Searching the notes: a trigram index of the public notes' folded texts, which the server
-- keeps whatever program writes, and a function that searches only what its caller may
-- see. A member learns nothing of the others' private notes from it: the index and its
-- statistics hold only public notes, and a search reads of the private ones only the
-- caller's own, found by their sender, so that its time does not depend on the others'.
-- Laid by zettlix-pg-setup after zettlix-rules.sql, as the tables' owner; pg_trgm lives
-- in the schema zettlix_trgm, which the set-up made.

-- What TextFold does in the program: Latin letters without accents, umlauts and strokes,
-- ß as ss, lower case. The German letters go by replace(), which is cheap; only a text
-- with other accented letters goes through the whole table, whose translate() costs
-- every letter of the text a pass over it.
CREATE OR REPLACE FUNCTION public.zettlix_fold(t text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT pg_catalog.lower(CASE
    WHEN t OPERATOR(pg_catalog.~) '[À-ÃÅ-ÕØ-ÛÝÞà-ãå-õø-ûý-ſ]'
    THEN pg_catalog.translate(
        pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(
        pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(
            pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(t, 'ä', 'a'), 'ö', 'o'), 'ü', 'u'), 'Ä', 'a'), 'Ö', 'o'), 'Ü', 'u'), 'ß', 'ss'), 'ẞ', 'ss'),
            'Æ', 'ae'), 'æ', 'ae'), 'Þ', 'th'), 'þ', 'th'),
            'Ĳ', 'ij'), 'ĳ', 'ij'), 'Œ', 'oe'), 'œ', 'oe'),
        'ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝàáâãäåçèéêëìíîïðñòóôõöøùúûüýÿĀāĂăĄąĆćĈĉĊċČčĎďĐđĒēĔĕĖėĘęĚěĜĝĞğĠġĢģĤĥĦħĨĩĪīĬĭĮįİıĴĵĶķĸĹĺĻļĽľĿŀŁłŃńŅņŇňŉŊŋŌōŎŏŐőŔŕŖŗŘřŚśŜŝŞşŠšŢţŤťŦŧŨũŪūŬŭŮůŰűŲųŴŵŶŷŸŹźŻżŽžſ',
        'aaaaaaceeeeiiiidnoooooouuuuyaaaaaaceeeeiiiidnoooooouuuuyyaaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiijjkkkllllllllllnnnnnnnnnoooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs')
    ELSE pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(t, 'ä', 'a'), 'ö', 'o'), 'ü', 'u'), 'Ä', 'a'), 'Ö', 'o'), 'Ü', 'u'), 'ß', 'ss'), 'ẞ', 'ss')
END)
$$;

-- Subject, sender and text, each on a line of its own.
CREATE OR REPLACE FUNCTION public.zettlix_search_text(betref text, absender text, notiz text)
RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT public.zettlix_fold(betref || pg_catalog.chr(10) || absender || pg_catalog.chr(10) ||
                           COALESCE(notiz, ''))
$$;

-- The private notes' trigrams, each bound to the note's sender: a search finds its caller's
-- own private notes without reading them all, and what the index holds of the others'
-- (their trigrams under their names) never enters its work. pg_trgm's own trigrams, so
-- that the words split and fold as in the public index. Whoever changes what it gives must
-- build the index anew (REINDEX), which holds what it gave.
CREATE OR REPLACE FUNCTION public.zettlix_private_grams(sender text, folded text) RETURNS text[]
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT ARRAY(SELECT sender OPERATOR(pg_catalog.||) pg_catalog.chr(31) OPERATOR(pg_catalog.||) g
             FROM pg_catalog.unnest(zettlix_trgm.show_trgm(folded)) g)
$$;

-- The trigrams that every text holding a folded term holds: those of each three letters
-- of a word, without the ends pg_trgm pads a word with (in the text the term may be part
-- of a longer word). A window across a space or a sign has none.
CREATE OR REPLACE FUNCTION public.zettlix_term_grams(term text) RETURNS text[]
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT ARRAY(SELECT DISTINCT g
    FROM pg_catalog.generate_series(1, pg_catalog.length(term) OPERATOR(pg_catalog.-) 2) i,
         LATERAL pg_catalog.unnest(zettlix_trgm.show_trgm(pg_catalog.substr(term, i, 3))) g
    WHERE g OPERATOR(pg_catalog.<>) ALL (zettlix_trgm.show_trgm(pg_catalog.substr(term, i, 2)))
      AND g OPERATOR(pg_catalog.<>) ALL (zettlix_trgm.show_trgm(
              pg_catalog.substr(term, i OPERATOR(pg_catalog.+) 1, 2))))
$$;

-- The words of a folded text: the runs of ASCII letters and digits and of every character
-- beyond ASCII, in their order (an index takes each once). A term of such characters lies
-- inside one word wherever it occurs. A word longer than an index takes comes in pieces
-- of 400 characters, one every 200: a term of up to 200 lies inside one of them. The
-- pieces are cut in one pass: substr() counts the characters of the word from its start
-- each time. Whoever changes what it gives must build the words' indexes anew (REINDEX).
CREATE OR REPLACE FUNCTION public.zettlix_words(folded text) RETURNS text[]
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT ARRAY(SELECT x.p
    FROM pg_catalog.unnest(pg_catalog.array_remove(pg_catalog.string_to_array(
             pg_catalog.regexp_replace(folded,
                 '[' OPERATOR(pg_catalog.||) pg_catalog.chr(1) OPERATOR(pg_catalog.||)
                     '-/:-@[-`{-' OPERATOR(pg_catalog.||) pg_catalog.chr(127)
                     OPERATOR(pg_catalog.||) ']+', ' ', 'g'), ' '), '')) WITH ORDINALITY u (w, o),
         LATERAL (SELECT u.w AS p, 0::bigint AS k
                  WHERE pg_catalog.length(u.w) OPERATOR(pg_catalog.<=) 200
                  UNION ALL
                  SELECT c.piece OPERATOR(pg_catalog.||) COALESCE(c.next, ''), c.k
                  FROM (SELECT m.c[1] AS piece, m.k,
                               pg_catalog.lead(m.c[1]) OVER (ORDER BY m.k) AS next
                        FROM pg_catalog.regexp_matches(
                                 CASE WHEN pg_catalog.length(u.w) OPERATOR(pg_catalog.>) 200
                                      THEN u.w END, '.{1,200}', 'g')
                             WITH ORDINALITY m (c, k)) c
                  WHERE c.next IS NOT NULL
                     OR pg_catalog.length(c.piece) OPERATOR(pg_catalog.=) 200) x
    ORDER BY u.o, x.k)
$$;

-- The public notes by their words: the few words that hold a term name exactly the notes
-- that do, without reading one, where the trigram index tests every note it finds. In
-- eight parts, by a hash of the subject: a list of the notes that hold a common word is
-- long, and the notes shown are found in the first part or two.
CREATE OR REPLACE FUNCTION public.zettlix_part(subject text) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT pg_catalog.hashtext(subject) OPERATOR(pg_catalog.&) 7
$$;

-- A server set up by an older zettlix-pg-setup kept the folded text and the indexes on the
-- notes themselves, which made every write pay for them; they go (with the column, its
-- indexes), the words stay.
DROP TRIGGER IF EXISTS notiz_vocabulary ON public.notiz;
DROP FUNCTION IF EXISTS public.zettlix_vocabulary_add();
ALTER TABLE public.notiz DROP COLUMN IF EXISTS zettlix_folded;
DROP INDEX IF EXISTS public.notiz_search;
DROP INDEX IF EXISTS public.notiz_private_sender;

-- What the search reads: each note's folded text, taken in after it was written, so that
-- a write pays only for naming the note in the queue below. No member reads either table.
CREATE TABLE IF NOT EXISTS public.zettlix_search_notes (
    "Zeitmarke" timestamp(0) without time zone NOT NULL,
    "Absender" varchar(150) NOT NULL,
    "Betref" varchar(50) NOT NULL,
    "Privat" boolean NOT NULL,
    folded text NOT NULL,
    PRIMARY KEY ("Zeitmarke", "Absender", "Betref")
);
-- The notes written, changed or deleted since they were taken in, with the privacy they
-- have now. Without a key: a writer never waits for another, nor for the taking in. A
-- search reads the notes named here as they are and passes by what the table holds of them.
CREATE TABLE IF NOT EXISTS public.zettlix_search_queue (
    "Zeitmarke" timestamp(0) without time zone NOT NULL,
    "Absender" varchar(150) NOT NULL,
    "Betref" varchar(50) NOT NULL,
    "Privat" boolean NOT NULL
);
CREATE INDEX IF NOT EXISTS zettlix_search_queue_key
    ON public.zettlix_search_queue ("Zeitmarke", "Absender", "Betref");
-- Every word of a public note, found by its trigrams; private notes' words never come in.
-- Without a key, for the same reason. A word taken in twice at once is there twice.
CREATE TABLE IF NOT EXISTS public.zettlix_vocabulary (word text NOT NULL);
CREATE INDEX IF NOT EXISTS zettlix_vocabulary_word ON public.zettlix_vocabulary (word);
CREATE INDEX IF NOT EXISTS zettlix_vocabulary_grams ON public.zettlix_vocabulary
    USING gin (word zettlix_trgm.gin_trgm_ops);

CREATE OR REPLACE FUNCTION public.zettlix_search_queue_note() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF TG_OP = 'DELETE' OR (TG_OP = 'UPDATE' AND (OLD."Zeitmarke", OLD."Absender", OLD."Betref")
                            IS DISTINCT FROM (NEW."Zeitmarke", NEW."Absender", NEW."Betref")) THEN
        INSERT INTO public.zettlix_search_queue
            VALUES (OLD."Zeitmarke", OLD."Absender", OLD."Betref", OLD."Privat");
    END IF;
    IF TG_OP <> 'DELETE' THEN
        INSERT INTO public.zettlix_search_queue
            VALUES (NEW."Zeitmarke", NEW."Absender", NEW."Betref", NEW."Privat");
    END IF;
    RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION public.zettlix_search_queue_note() FROM PUBLIC;
DROP TRIGGER IF EXISTS notiz_search_queue ON public.notiz;
CREATE TRIGGER notiz_search_queue AFTER INSERT OR UPDATE OR DELETE ON public.notiz
    FOR EACH ROW EXECUTE FUNCTION public.zettlix_search_queue_note();

CREATE OR REPLACE FUNCTION public.zettlix_search_forget() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    TRUNCATE public.zettlix_search_notes, public.zettlix_search_queue;
    RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION public.zettlix_search_forget() FROM PUBLIC;
DROP TRIGGER IF EXISTS notiz_search_truncated ON public.notiz;
CREATE TRIGGER notiz_search_truncated AFTER TRUNCATE ON public.notiz
    FOR EACH STATEMENT EXECUTE FUNCTION public.zettlix_search_forget();

-- The notes there, once, where the table is new; those written meanwhile are queued too.
INSERT INTO public.zettlix_search_notes
    SELECT n."Zeitmarke", n."Absender", n."Betref", n."Privat",
           public.zettlix_search_text(n."Betref", n."Absender", n."Notiz")
    FROM public.notiz n
    WHERE NOT EXISTS (SELECT FROM public.zettlix_search_notes)
ON CONFLICT DO NOTHING;
INSERT INTO public.zettlix_vocabulary (word)
    SELECT DISTINCT pg_catalog.unnest(public.zettlix_words(folded))
    FROM public.zettlix_search_notes
    WHERE NOT "Privat" AND NOT EXISTS (SELECT FROM public.zettlix_vocabulary);

CREATE INDEX IF NOT EXISTS zettlix_search_public ON public.zettlix_search_notes
    USING gin (folded zettlix_trgm.gin_trgm_ops) WHERE NOT "Privat";
CREATE INDEX IF NOT EXISTS zettlix_search_private_sender
    ON public.zettlix_search_notes ("Absender") WHERE "Privat";
CREATE INDEX IF NOT EXISTS zettlix_search_private ON public.zettlix_search_notes
    USING gin (public.zettlix_private_grams("Absender", folded)) WHERE "Privat";
-- No statistics of it: they would list the commonest trigrams of everyone's private notes.
ALTER INDEX public.zettlix_search_private ALTER COLUMN 1 SET STATISTICS 0;
-- The public notes by their words: the few words that hold a term name exactly the notes
-- that do, without reading one, where the trigram index tests every note it finds. In
-- eight parts, by a hash of the subject: a list of the notes that hold a common word is
-- long, and the notes shown are found in the first part or two.
DO $$
BEGIN
    FOR part IN 0..7 LOOP
        EXECUTE pg_catalog.format(
            'CREATE INDEX IF NOT EXISTS zettlix_search_words_%s ON public.zettlix_search_notes'
            ' USING gin (public.zettlix_words(folded))'
            ' WHERE NOT "Privat" AND public.zettlix_part("Betref") = %s', part, part);
    END LOOP;
END $$;

-- The notes queued that the caller may take in: the public ones and their own private
-- ones. Another's private notes are taken in by their author's program alone, so that
-- no member's work, its counts or its time, depends on them.
CREATE OR REPLACE FUNCTION public.zettlix_search_backlog() RETURNS bigint
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
SELECT pg_catalog.count(*) FROM public.zettlix_search_queue
WHERE NOT "Privat" OR "Absender" = session_user
$$;
REVOKE ALL ON FUNCTION public.zettlix_search_backlog() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zettlix_search_backlog() TO zettlix_users;

-- Takes at most most of those notes in, as they are now, and returns how many rows of
-- the queue it took. The program calls it between searches, each call for a megabyte or
-- two of text at most, so that one stays short however long the notes. Several members
-- at once take different notes: a note is taken in under a lock of its own, which a
-- second one that meets it (queued twice) does not wait for but leaves queued, so that
-- what it reads of the note is never older than what the first wrote. A note that is
-- another's private one by now stays as the table holds it, queued for its author.
-- Read committed only: a snapshot older than the note's lock would read it as before.
CREATE OR REPLACE FUNCTION public.zettlix_search_catch_up(most integer) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    most_bytes constant bigint := 1000000;
    most_looked constant integer := 10000;
    r record;
    taken_bytes bigint := 0;
    chosen tid[] := '{}';
    others tid[];
    taken integer;
    settled integer;
    stamps timestamp without time zone[];
    senders varchar[];
    subjects varchar[];
BEGIN
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'zettlix_search_catch_up runs only at isolation level read committed';
    END IF;
    IF most IS NULL OR most <= 0 THEN
        RETURN 0;
    END IF;
    -- The first rows queued whose notes no other takes in now, up to most of them and to
    -- most_bytes of text (the first whatever its length). Rows of notes another holds are
    -- passed by, as far as most_looked rows down the queue.
    FOR r IN SELECT q.ctid AS place, q."Zeitmarke" AS z, q."Absender" AS a, q."Betref" AS b,
                    COALESCE(octet_length(n."Notiz"), 0) AS bytes
             FROM public.zettlix_search_queue q
             LEFT JOIN public.notiz n
                 ON n."Zeitmarke" = q."Zeitmarke" AND n."Absender" = q."Absender"
                AND n."Betref" = q."Betref"
             WHERE NOT q."Privat" OR q."Absender" = session_user
             LIMIT most_looked FOR UPDATE OF q SKIP LOCKED LOOP
        EXIT WHEN cardinality(chosen) >= most
                  OR (taken_bytes >= most_bytes AND cardinality(chosen) > 0);
        -- The key as text whatever the caller's DateStyle: every caller locks the same.
        CONTINUE WHEN NOT pg_try_advisory_xact_lock(hashtextextended(
            to_char(r.z, 'YYYYMMDDHH24MISS') || chr(31) || r.a || chr(31) || r.b, 1952));
        chosen := chosen || r.place;
        taken_bytes := taken_bytes + r.bytes;
    END LOOP;
    WITH q AS (
        DELETE FROM public.zettlix_search_queue WHERE ctid = ANY (chosen)
        RETURNING "Zeitmarke", "Absender", "Betref"),
    k AS (SELECT DISTINCT "Zeitmarke", "Absender", "Betref" FROM q)
    SELECT (SELECT count(*) FROM q), array_agg(k."Zeitmarke"), array_agg(k."Absender"),
           array_agg(k."Betref")
    INTO taken, stamps, senders, subjects FROM k;
    IF taken = 0 THEN
        RETURN 0;
    END IF;
    -- The other rows queued for those notes before they are read: a note taken in whole
    -- takes them with it, and a row queued after the reading stays.
    others := ARRAY(
        SELECT q.ctid FROM public.zettlix_search_queue q
        JOIN ROWS FROM (unnest(stamps), unnest(senders), unnest(subjects)) k (z, a, b)
            ON q."Zeitmarke" = k.z AND q."Absender" = k.a AND q."Betref" = k.b
        FOR UPDATE OF q SKIP LOCKED);
    -- Taken in whole: the notes gone, and those the caller may see as they are now.
    SELECT array_agg(k.z), array_agg(k.a), array_agg(k.b) INTO stamps, senders, subjects
    FROM ROWS FROM (unnest(stamps), unnest(senders), unnest(subjects)) k (z, a, b)
    LEFT JOIN public.notiz n ON n."Zeitmarke" = k.z AND n."Absender" = k.a AND n."Betref" = k.b
    WHERE n."Zeitmarke" IS NULL OR NOT n."Privat" OR n."Absender" = session_user;
    DELETE FROM public.zettlix_search_notes s
        USING ROWS FROM (unnest(stamps), unnest(senders), unnest(subjects)) k (z, a, b)
        WHERE s."Zeitmarke" = k.z AND s."Absender" = k.a AND s."Betref" = k.b
          AND NOT EXISTS (SELECT FROM public.notiz n
                          WHERE n."Zeitmarke" = k.z AND n."Absender" = k.a AND n."Betref" = k.b);
    INSERT INTO public.zettlix_search_notes
        SELECT n."Zeitmarke", n."Absender", n."Betref", n."Privat",
               public.zettlix_search_text(n."Betref", n."Absender", n."Notiz")
        FROM ROWS FROM (unnest(stamps), unnest(senders), unnest(subjects)) k (z, a, b)
        JOIN public.notiz n ON n."Zeitmarke" = k.z AND n."Absender" = k.a AND n."Betref" = k.b
    ON CONFLICT ("Zeitmarke", "Absender", "Betref")
        DO UPDATE SET "Privat" = EXCLUDED."Privat", folded = EXCLUDED.folded;
    INSERT INTO public.zettlix_vocabulary (word)
        SELECT DISTINCT w
        FROM ROWS FROM (unnest(stamps), unnest(senders), unnest(subjects)) k (z, a, b)
        JOIN public.zettlix_search_notes s
            ON s."Zeitmarke" = k.z AND s."Absender" = k.a AND s."Betref" = k.b,
        LATERAL unnest(public.zettlix_words(s.folded)) w
        WHERE NOT s."Privat"
          AND NOT EXISTS (SELECT FROM public.zettlix_vocabulary v WHERE v.word = w);
    -- Counted as the backlog counts, of the rows the caller may take.
    WITH d AS (
        DELETE FROM public.zettlix_search_queue q
            USING ROWS FROM (unnest(stamps), unnest(senders), unnest(subjects)) k (z, a, b)
            WHERE q.ctid = ANY (others)
              AND q."Zeitmarke" = k.z AND q."Absender" = k.a AND q."Betref" = k.b
            RETURNING q."Privat", q."Absender")
    SELECT count(*) FILTER (WHERE NOT d."Privat" OR d."Absender" = session_user)
    INTO settled FROM d;
    RETURN taken + settled;
END $$;
REVOKE ALL ON FUNCTION public.zettlix_search_catch_up(integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zettlix_search_catch_up(integer) TO zettlix_users;

-- terms: the folded terms, parted by U+001F; a note must hold each. At most 16 count.
-- most: no more notes than this; all without it.
CREATE OR REPLACE FUNCTION public.zettlix_search(terms text, most integer DEFAULT NULL)
RETURNS TABLE ("Zeitmarke" timestamp without time zone, "Absender" varchar, "Betref" varchar)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
-- The planner may guess that reading every note costs less than the index; the private
-- part reads its own index either way. Helpers for one search cost more to start than
-- they save, and many members search at once; so does compiling the plan.
SET enable_seqscan = off SET max_parallel_workers_per_gather = 0 SET jit = off AS $$
DECLARE
    words text[] := pg_catalog.string_to_array(terms, pg_catalog.chr(31));
    -- No backslash in a literal: a server with standard_conforming_strings off reads
    -- those otherwise.
    bs constant text := pg_catalog.chr(92);
    -- A term in more words goes by trigrams: a list for each word costs more than
    -- testing the notes.
    most_words constant int := 256;
    -- The shortest words that hold a term first: the commonest (the word itself, where it
    -- is one) are among them, and a common term's notes are found by them alone.
    first_words constant int := 16;
    condition text := '';
    -- The notes queued are read as they are now, folded anew; what the table holds of
    -- them is of before.
    queued boolean := EXISTS (SELECT FROM public.zettlix_search_queue);
    queued_condition text := '';
    unqueued text := '';
    queued_found bigint;
    -- The public notes by the words that hold each term, while every term lets them.
    by_words boolean := true;
    worded boolean := false;
    words_condition text := '';
    first_condition text := '';
    cut boolean := false;
    holding text[];
    -- The words that hold each term, as parameters: a statement's text may show in an
    -- error, and the words may be of notes that are no longer public.
    word_lists text[] := '{}';
    first_lists text[] := '{}';
    holds text;
    grams text[] := '{}';
    private text := '';
    word text;
    pattern text;
    folded text;
    taken int := 0;
    public_found bigint;
    found_now bigint;
    stamps timestamp without time zone[];
    senders varchar[] := '{}';
    subjects varchar[] := '{}';
    found_stamps timestamp without time zone[];
    found_senders varchar[];
    found_subjects varchar[];
BEGIN
    IF words IS NULL OR most < 0 THEN
        RETURN;
    END IF;
    FOREACH word IN ARRAY words LOOP
        CONTINUE WHEN word = '';
        taken := taken + 1;
        EXIT WHEN taken > 16;
        folded := public.zettlix_fold(word);
        -- As a constant, so that the planner may take the index for it.
        pattern := '%' || pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(
                       folded, bs, bs || bs), '%', bs || '%'), '_', bs || '_') || '%';
        holds := pg_catalog.format(' AND n.folded LIKE %L', pattern);
        condition := condition || holds;
        queued_condition := queued_condition || pg_catalog.format(
            ' AND public.zettlix_search_text(n."Betref", n."Absender", n."Notiz") LIKE %L',
            pattern);
        grams := grams || public.zettlix_term_grams(folded);
        IF pg_catalog.length(folded) < 3 THEN
            -- Too short to find words by: tested on the notes the others find.
            words_condition := words_condition || holds;
            first_condition := first_condition || holds;
        ELSIF by_words AND pg_catalog.length(folded) <= 200
              AND public.zettlix_words(folded) = ARRAY[folded] THEN
            -- Without a sign of ASCII, which parts words: no LIKE pattern either.
            holding := ARRAY(SELECT w FROM (SELECT DISTINCT v.word AS w
                                            FROM public.zettlix_vocabulary v
                                            WHERE v.word LIKE '%' || folded || '%'
                                            LIMIT most_words + 1) d
                             ORDER BY pg_catalog.length(w), w);
            IF pg_catalog.cardinality(holding) > most_words THEN
                by_words := false;
            END IF;
            worded := true;
            word_lists := word_lists || pg_catalog.array_to_string(holding, pg_catalog.chr(31));
            first_lists := first_lists
                           || pg_catalog.array_to_string(holding[1:first_words], pg_catalog.chr(31));
            words_condition := words_condition || pg_catalog.format(
                ' AND public.zettlix_words(n.folded) OPERATOR(pg_catalog.&&)'
                ' pg_catalog.string_to_array($2[%s], pg_catalog.chr(31))',
                pg_catalog.cardinality(word_lists));
            first_condition := first_condition || pg_catalog.format(
                ' AND public.zettlix_words(n.folded) OPERATOR(pg_catalog.&&)'
                ' pg_catalog.string_to_array($2[%s], pg_catalog.chr(31))',
                pg_catalog.cardinality(first_lists));
            cut := cut OR pg_catalog.cardinality(holding) > first_words;
        ELSE
            by_words := false;
        END IF;
    END LOOP;
    IF condition = '' THEN
        RETURN;
    END IF;
    IF queued THEN
        -- Note by note from the queue: the planner, which takes folding for cheap, may
        -- otherwise fold every note before it asks whether it is queued.
        RETURN QUERY EXECUTE
            'SELECT n."Zeitmarke", n."Absender", n."Betref"'
            || ' FROM (SELECT DISTINCT q."Zeitmarke", q."Absender", q."Betref"'
            || ' FROM public.zettlix_search_queue q'
            || ' WHERE NOT q."Privat" OR q."Absender" = $1) k,'
            || ' LATERAL (SELECT n.* FROM public.notiz n WHERE n."Zeitmarke" = k."Zeitmarke"'
            || ' AND n."Absender" = k."Absender" AND n."Betref" = k."Betref"'
            || ' AND (NOT n."Privat" OR n."Absender" = $1) OFFSET 0) n'
            || ' WHERE TRUE' || queued_condition || ' LIMIT $2'
            USING session_user, most;
        GET DIAGNOSTICS queued_found = ROW_COUNT;
        most := most - queued_found;
        IF most <= 0 THEN
            RETURN;
        END IF;
        unqueued := ' AND NOT EXISTS (SELECT FROM public.zettlix_search_queue q'
                    ' WHERE q."Zeitmarke" = n."Zeitmarke" AND q."Absender" = n."Absender"'
                    ' AND q."Betref" = n."Betref")';
    END IF;
    -- The caller's own private notes by their trigrams where the terms have some, else all
    -- of them by their sender.
    IF pg_catalog.cardinality(grams) > 0 THEN
        grams := ARRAY(SELECT session_user || pg_catalog.chr(31) || g
                       FROM pg_catalog.unnest(grams) g);
        private := ' AND public.zettlix_private_grams(n."Absender", n.folded)'
                   ' OPERATOR(pg_catalog.@>) $3';
    END IF;
    -- One after the other, each planned for its own: together, the planner chose for both
    -- what suits neither, and a common word read every public note that holds it.
    IF NOT (by_words AND worded) THEN
        RETURN QUERY EXECUTE
            'SELECT n."Zeitmarke", n."Absender", n."Betref" FROM public.zettlix_search_notes n'
            || ' WHERE NOT n."Privat"' || condition || unqueued || ' LIMIT $1'
            USING most;
        GET DIAGNOSTICS public_found = ROW_COUNT;
    ELSE
        -- Part by part, until the notes shown are found. By the first words of each term
        -- first: each word costs the question a list of its notes in a part, and a common
        -- term's notes are found by them alone. If they find fewer, all words anew.
        IF cut AND most IS NOT NULL THEN
            stamps := '{}';
            FOR part IN 0..7 LOOP
                EXECUTE 'SELECT pg_catalog.array_agg(s."Zeitmarke"),'
                    || ' pg_catalog.array_agg(s."Absender"), pg_catalog.array_agg(s."Betref")'
                    || ' FROM (SELECT n."Zeitmarke", n."Absender", n."Betref"'
                    || ' FROM public.zettlix_search_notes n WHERE NOT n."Privat"'
                    || ' AND public.zettlix_part(n."Betref") = ' || part
                    || first_condition || unqueued || ' LIMIT $1) s'
                    INTO found_stamps, found_senders, found_subjects
                    USING most - pg_catalog.cardinality(stamps), first_lists;
                stamps := stamps || found_stamps;
                senders := senders || found_senders;
                subjects := subjects || found_subjects;
                IF pg_catalog.cardinality(stamps) >= most THEN
                    RETURN QUERY SELECT * FROM ROWS FROM (pg_catalog.unnest(stamps),
                        pg_catalog.unnest(senders), pg_catalog.unnest(subjects));
                    RETURN;
                END IF;
            END LOOP;
        END IF;
        public_found := 0;
        FOR part IN 0..7 LOOP
            RETURN QUERY EXECUTE
                'SELECT n."Zeitmarke", n."Absender", n."Betref" FROM public.zettlix_search_notes n'
                || ' WHERE NOT n."Privat" AND public.zettlix_part(n."Betref") = ' || part
                || words_condition || unqueued || ' LIMIT $1'
                USING most - public_found, word_lists;
            GET DIAGNOSTICS found_now = ROW_COUNT;
            public_found := public_found + found_now;
            EXIT WHEN most IS NOT NULL AND public_found >= most;
        END LOOP;
    END IF;
    IF most IS NOT NULL AND public_found >= most THEN
        RETURN;
    END IF;
    RETURN QUERY EXECUTE
        'SELECT n."Zeitmarke", n."Absender", n."Betref" FROM public.zettlix_search_notes n'
        || ' WHERE n."Privat" AND n."Absender" = $1' || private || condition || unqueued || ' LIMIT $2'
        USING session_user, most - public_found, grams;
END $$;
REVOKE ALL ON FUNCTION public.zettlix_search(text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zettlix_search(text, integer) TO zettlix_users;

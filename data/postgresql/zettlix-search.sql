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

-- Each note's folded text is kept beside it: a search tests every note its index finds,
-- and folding a note anew for that costs many times what reading it does. Other programs
-- write the notes by their five columns and never see it.
ALTER TABLE public.notiz ADD COLUMN IF NOT EXISTS zettlix_folded text
    GENERATED ALWAYS AS (public.zettlix_search_text("Betref", "Absender", "Notiz")) STORED;
-- The index of a set-up that folded each note in the index alone.
DROP INDEX IF EXISTS public.notiz_search;
CREATE INDEX IF NOT EXISTS notiz_search_folded ON public.notiz
    USING gin (zettlix_folded zettlix_trgm.gin_trgm_ops) WHERE NOT "Privat";
CREATE INDEX IF NOT EXISTS notiz_private_sender ON public.notiz ("Absender") WHERE "Privat";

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

-- A member's write computes them: pg_trgm's functions are to be called by everyone.
GRANT USAGE ON SCHEMA zettlix_trgm TO zettlix_users;
CREATE INDEX IF NOT EXISTS notiz_search_private ON public.notiz
    USING gin (public.zettlix_private_grams("Absender", zettlix_folded)) WHERE "Privat";
-- No statistics of it: they would list the commonest trigrams of everyone's private notes.
ALTER INDEX public.notiz_search_private ALTER COLUMN 1 SET STATISTICS 0;

-- The words of a folded text: the runs of ASCII letters and digits and of every character
-- beyond ASCII, in their order (an index takes each once). A term of such characters lies
-- inside one word wherever it occurs. A word longer than an index takes comes in pieces
-- of 400 characters, one every 200: a term of up to 200 lies inside one of them. Whoever
-- changes what it gives must build the words' indexes anew (REINDEX).
CREATE OR REPLACE FUNCTION public.zettlix_words(folded text) RETURNS text[]
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT ARRAY(SELECT pg_catalog.substr(w, i, 400)
    FROM pg_catalog.unnest(pg_catalog.array_remove(pg_catalog.string_to_array(
             pg_catalog.regexp_replace(folded,
                 '[' OPERATOR(pg_catalog.||) pg_catalog.chr(1) OPERATOR(pg_catalog.||)
                     '-/:-@[-`{-' OPERATOR(pg_catalog.||) pg_catalog.chr(127)
                     OPERATOR(pg_catalog.||) ']+', ' ', 'g'), ' '), '')) w,
         LATERAL pg_catalog.generate_series(1, GREATEST(
             pg_catalog.length(w) OPERATOR(pg_catalog.-) 199, 1), 200) i)
$$;

-- The public notes by their words: the few words that hold a term name exactly the notes
-- that do, without reading one, where the trigram index tests every note it finds. In
-- eight parts, by a hash of the subject: a list of the notes that hold a common word is
-- long, and the notes shown are found in the first part or two.
CREATE OR REPLACE FUNCTION public.zettlix_part(subject text) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT pg_catalog.hashtext(subject) OPERATOR(pg_catalog.&) 7
$$;
DO $$
BEGIN
    FOR part IN 0..7 LOOP
        EXECUTE pg_catalog.format(
            'CREATE INDEX IF NOT EXISTS notiz_search_words_%s ON public.notiz'
            ' USING gin (public.zettlix_words(zettlix_folded))'
            ' WHERE NOT "Privat" AND public.zettlix_part("Betref") = %s', part, part);
    END LOOP;
END $$;

-- Every word of a public note, found by its trigrams; private notes' words never come in.
-- Without a key: a member's open transaction that wrote a new word would make everybody
-- who writes it too wait. A word written twice at once is there twice.
CREATE TABLE IF NOT EXISTS public.zettlix_vocabulary (word text NOT NULL);
CREATE INDEX IF NOT EXISTS zettlix_vocabulary_word ON public.zettlix_vocabulary (word);
CREATE INDEX IF NOT EXISTS zettlix_vocabulary_grams ON public.zettlix_vocabulary
    USING gin (word zettlix_trgm.gin_trgm_ops);

CREATE OR REPLACE FUNCTION public.zettlix_vocabulary_add() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    words text[] := public.zettlix_words(NEW.zettlix_folded);
BEGIN
    -- A question for each word, by the index: asked of all at once, the plan made while
    -- the list was short read it whole for every note of a long import.
    INSERT INTO public.zettlix_vocabulary (word)
        SELECT DISTINCT w FROM pg_catalog.unnest(words) w
        WHERE NOT EXISTS (SELECT FROM public.zettlix_vocabulary v WHERE v.word = w);
    RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION public.zettlix_vocabulary_add() FROM PUBLIC;
DROP TRIGGER IF EXISTS notiz_vocabulary ON public.notiz;
CREATE TRIGGER notiz_vocabulary AFTER INSERT OR UPDATE ON public.notiz
    FOR EACH ROW WHEN (NOT NEW."Privat") EXECUTE FUNCTION public.zettlix_vocabulary_add();
-- The words of the notes there, once, where the vocabulary is new.
INSERT INTO public.zettlix_vocabulary (word)
    SELECT DISTINCT pg_catalog.unnest(public.zettlix_words(zettlix_folded)) FROM public.notiz
    WHERE NOT "Privat" AND NOT EXISTS (SELECT FROM public.zettlix_vocabulary);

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
    -- The public notes by the words that hold each term, while every term lets them.
    by_words boolean := true;
    worded boolean := false;
    words_condition text := '';
    first_condition text := '';
    cut boolean := false;
    holding text[];
    holds text;
    grams text[] := '{}';
    private text := '';
    word text;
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
    IF words IS NULL THEN
        RETURN;
    END IF;
    FOREACH word IN ARRAY words LOOP
        CONTINUE WHEN word = '';
        taken := taken + 1;
        EXIT WHEN taken > 16;
        folded := public.zettlix_fold(word);
        -- As a constant, so that the planner may take the index for it.
        holds := pg_catalog.format(' AND n.zettlix_folded LIKE %L',
            '%' || pg_catalog.replace(pg_catalog.replace(pg_catalog.replace(
                       folded, bs, bs || bs), '%', bs || '%'), '_', bs || '_')
                || '%');
        condition := condition || holds;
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
            words_condition := words_condition || pg_catalog.format(
                ' AND public.zettlix_words(n.zettlix_folded) OPERATOR(pg_catalog.&&) %L::text[]',
                holding);
            first_condition := first_condition || pg_catalog.format(
                ' AND public.zettlix_words(n.zettlix_folded) OPERATOR(pg_catalog.&&) %L::text[]',
                holding[1:first_words]);
            cut := cut OR pg_catalog.cardinality(holding) > first_words;
        ELSE
            by_words := false;
        END IF;
    END LOOP;
    IF condition = '' THEN
        RETURN;
    END IF;
    -- The caller's own private notes by their trigrams where the terms have some, else all
    -- of them by their sender.
    IF pg_catalog.cardinality(grams) > 0 THEN
        grams := ARRAY(SELECT session_user || pg_catalog.chr(31) || g
                       FROM pg_catalog.unnest(grams) g);
        private := ' AND public.zettlix_private_grams(n."Absender", n.zettlix_folded)'
                   ' OPERATOR(pg_catalog.@>) $3';
    END IF;
    -- One after the other, each planned for its own: together, the planner chose for both
    -- what suits neither, and a common word read every public note that holds it.
    IF NOT (by_words AND worded) THEN
        RETURN QUERY EXECUTE
            'SELECT n."Zeitmarke", n."Absender", n."Betref" FROM public.notiz n'
            || ' WHERE NOT n."Privat"' || condition || ' LIMIT $1'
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
                    || ' FROM public.notiz n WHERE NOT n."Privat"'
                    || ' AND public.zettlix_part(n."Betref") = ' || part
                    || first_condition || ' LIMIT $1) s'
                    INTO found_stamps, found_senders, found_subjects
                    USING most - pg_catalog.cardinality(stamps);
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
                'SELECT n."Zeitmarke", n."Absender", n."Betref" FROM public.notiz n'
                || ' WHERE NOT n."Privat" AND public.zettlix_part(n."Betref") = ' || part
                || words_condition || ' LIMIT $1'
                USING most - public_found;
            GET DIAGNOSTICS found_now = ROW_COUNT;
            public_found := public_found + found_now;
            EXIT WHEN most IS NOT NULL AND public_found >= most;
        END LOOP;
    END IF;
    IF most IS NOT NULL AND public_found >= most THEN
        RETURN;
    END IF;
    RETURN QUERY EXECUTE
        'SELECT n."Zeitmarke", n."Absender", n."Betref" FROM public.notiz n'
        || ' WHERE n."Privat" AND n."Absender" = $1' || private || condition || ' LIMIT $2'
        USING session_user, most - public_found, grams;
END $$;
REVOKE ALL ON FUNCTION public.zettlix_search(text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zettlix_search(text, integer) TO zettlix_users;

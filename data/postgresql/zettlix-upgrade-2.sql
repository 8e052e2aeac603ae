-- From schema 1 to 2: bin numbers are the server's alone. Numbers a member chose may be
-- anywhere, up to the largest a bigint holds: the bin's rows are numbered anew in the
-- order they arrived, and the server counts on from the last. zettlix-rules.sql follows.

UPDATE public.no_loe SET "Nr" = -"Nr";
UPDATE public.no_loe b SET "Nr" = r.n
    FROM (SELECT "Nr", row_number() OVER (ORDER BY "Nr" DESC) AS n FROM public.no_loe) r
    WHERE b."Nr" = r."Nr";
ALTER TABLE public.no_loe ALTER COLUMN "Nr" SET GENERATED ALWAYS;
SELECT pg_catalog.setval(pg_catalog.pg_get_serial_sequence('public.no_loe', 'Nr'),
                         coalesce((SELECT max("Nr") FROM public.no_loe), 0) + 1, false);

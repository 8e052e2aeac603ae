-- From schema 1 to 2: bin numbers are the server's alone. Numbers a member chose may be
-- anywhere a bigint reaches, the smallest and the largest included: the bin's rows are
-- numbered anew in the order they arrived, without the key in the way meanwhile and
-- without arithmetic on the old numbers, and the server counts on from the last.
-- zettlix-rules.sql follows.

ALTER TABLE public.no_loe DROP CONSTRAINT no_loe_pkey;
UPDATE public.no_loe b SET "Nr" = r.n
    FROM (SELECT ctid AS row_id, row_number() OVER (ORDER BY "Nr") AS n FROM public.no_loe) r
    WHERE b.ctid = r.row_id;
ALTER TABLE public.no_loe ADD PRIMARY KEY ("Nr");
ALTER TABLE public.no_loe ALTER COLUMN "Nr" SET GENERATED ALWAYS;
SELECT pg_catalog.setval(pg_catalog.pg_get_serial_sequence('public.no_loe', 'Nr'),
                         coalesce((SELECT max("Nr") FROM public.no_loe), 0) + 1, false);

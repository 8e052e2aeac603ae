-- From schema 1 to 2: bin numbers are the server's alone. A number a member chose may
-- lie ahead of the server's count; the count moves past it, so that no delete into the
-- bin fails on a number already taken. zettlix-rules.sql follows.

ALTER TABLE public.no_loe ALTER COLUMN "Nr" SET GENERATED ALWAYS;
SELECT setval(pg_get_serial_sequence('public.no_loe', 'Nr'),
              greatest((SELECT max("Nr") FROM public.no_loe), 1));

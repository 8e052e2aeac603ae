-- From schema 2 to 3, and part of every new database: the journal of the notes' changes,
-- which tells a user which notes others changed since they last looked, and who did.
-- Only the owner's trigger writes it; zettlix-rules.sql follows.

CREATE TABLE public.zettlix_journal (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    -- UTC, to the second.
    at timestamp(0) without time zone NOT NULL,
    kind text NOT NULL CHECK (kind IN ('new', 'changed', 'deleted', 'restored')),
    "Zeitmarke" timestamp(0) without time zone NOT NULL,
    "Absender" varchar(150) NOT NULL,
    "Betref" varchar(50) NOT NULL,
    "Privat" boolean NOT NULL,
    who text NOT NULL
);
CREATE INDEX zettlix_journal_at ON public.zettlix_journal (at);
-- Whether a new note comes from the bin is asked at every insert.
CREATE INDEX no_loe_key ON public.no_loe ("Zeitmarke", "Absender", "Betref");

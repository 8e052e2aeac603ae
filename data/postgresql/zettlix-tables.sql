-- The Zettlix tables of a new database. zettlix-pg-setup runs this once on an empty
-- database as the tables' owner, then zettlix-rules.sql.

CREATE TABLE public.notiz (
    "Zeitmarke" timestamp(0) without time zone NOT NULL,
    "Absender" varchar(150) NOT NULL,
    "Betref" varchar(50) NOT NULL,
    "Notiz" text,
    "Privat" boolean NOT NULL,
    PRIMARY KEY ("Zeitmarke", "Absender", "Betref")
);
CREATE INDEX notiz_topics ON public.notiz ("Privat", "Betref", "Absender", "Zeitmarke");

-- The server numbers the bin's rows; nobody else may.
CREATE TABLE public.no_loe (
    "Nr" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    "Zeitmarke" timestamp(0) without time zone NOT NULL,
    "Absender" varchar(150) NOT NULL,
    "Betref" varchar(50) NOT NULL,
    "Notiz" text,
    "Privat" boolean NOT NULL
);

CREATE TABLE public.zettlix_changes (tbl text PRIMARY KEY, seq bigint NOT NULL);
INSERT INTO public.zettlix_changes VALUES ('notiz', 0), ('no_loe', 0);

CREATE TABLE public.zettlix_schema (version integer NOT NULL);
INSERT INTO public.zettlix_schema VALUES (0);

#include "SqliteVersions.h"

namespace zettlix {

namespace {

const QString Now = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', 'now')");

// A version of a row (NEW or OLD) as the writer gave it.
QString keep(const QString& at, const QString& kind, const QString& row, const QString& renamedFrom,
             const QString& who)
{
    return QStringLiteral(
               R"(INSERT INTO zettlix_versions
                    (at, kind, "Zeitmarke", "Absender", "Betref", "Notiz", "Privat", renamed_from, who)
                  VALUES (%1, %2, %3."Zeitmarke", %3."Absender", %3."Betref", %3."Notiz",
                          %3."Privat", %4, %5);)")
        .arg(at, kind, row, renamedFrom, who);
}

// Beyond the newest "most" versions of the note, the older go.
QString cap(const QString& row)
{
    return QStringLiteral(
               R"(DELETE FROM zettlix_versions
                  WHERE "Absender" = %1."Absender" AND "Zeitmarke" = %1."Zeitmarke"
                    AND id < (SELECT id FROM zettlix_versions
                              WHERE "Absender" = %1."Absender" AND "Zeitmarke" = %1."Zeitmarke"
                              ORDER BY id DESC LIMIT 1
                              OFFSET coalesce((SELECT most FROM zettlix_history_keep), 100) - 1);)")
        .arg(row);
}

} // namespace

std::vector<SqliteVersions::Object> SqliteVersions::objects()
{
    const QString who = QStringLiteral("(SELECT who FROM zettlix_writer)");
    const QString null = QStringLiteral("NULL");
    // A restore inserts the note while its bin row is still there.
    const QString insertKind = QStringLiteral(
        R"(CASE WHEN EXISTS (SELECT 1 FROM no_loe b WHERE b."Zeitmarke" = NEW."Zeitmarke"
               AND b."Absender" = NEW."Absender" AND b."Betref" = NEW."Betref")
           THEN 'restored' ELSE 'new' END)");
    return {
        // at: UTC, to the second; none for the state a note had before versions were kept.
        // renamed_from: the subject this save replaced.
        {QStringLiteral("zettlix_versions"), QStringLiteral(R"(CREATE TABLE zettlix_versions (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            at TEXT,
            kind TEXT NOT NULL,
            "Zeitmarke" TEXT NOT NULL,
            "Absender" TEXT NOT NULL,
            "Betref" TEXT NOT NULL,
            "Notiz" TEXT,
            "Privat" INTEGER NOT NULL,
            renamed_from TEXT,
            who TEXT))")},
        // A note keeps its sender and time stamp through every save: they find its versions.
        {QStringLiteral("zettlix_versions_note"),
         QStringLiteral(R"(CREATE INDEX zettlix_versions_note ON zettlix_versions
                           ("Absender", "Zeitmarke", id))")},
        // How long versions are kept; without a row, 90 days and 100 versions.
        {QStringLiteral("zettlix_history_keep"),
         QStringLiteral("CREATE TABLE zettlix_history_keep (id INTEGER PRIMARY KEY CHECK (id = 1), "
                        "days INTEGER NOT NULL, most INTEGER NOT NULL)")},
        {QStringLiteral("notiz_INSERT_versions"),
         QStringLiteral(
             "CREATE TRIGGER notiz_INSERT_versions AFTER INSERT ON notiz BEGIN %1 %2 END")
             .arg(keep(Now, insertKind, QStringLiteral("NEW"), null, who),
                  cap(QStringLiteral("NEW")))},
        // A note saved for the first time since versions were kept leaves its state before
        // as a version of unknown time and author.
        {QStringLiteral("notiz_UPDATE_versions"),
         QStringLiteral(
             R"(CREATE TRIGGER notiz_UPDATE_versions AFTER UPDATE OF "Betref", "Notiz", "Privat" ON notiz
                WHEN OLD."Betref" IS NOT NEW."Betref" OR OLD."Notiz" IS NOT NEW."Notiz"
                     OR OLD."Privat" IS NOT NEW."Privat"
                BEGIN
                  INSERT INTO zettlix_versions (kind, "Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
                    SELECT 'earlier', OLD."Zeitmarke", OLD."Absender", OLD."Betref", OLD."Notiz", OLD."Privat"
                    WHERE NOT EXISTS (SELECT 1 FROM zettlix_versions v
                                      WHERE v."Absender" = OLD."Absender" AND v."Zeitmarke" = OLD."Zeitmarke"
                                        AND v."Betref" = OLD."Betref");
                  %1 %2
                END)")
             .arg(keep(Now, QStringLiteral("'changed'"), QStringLiteral("NEW"),
                       QStringLiteral(
                           R"(CASE WHEN OLD."Betref" IS NOT NEW."Betref" THEN OLD."Betref" END)"),
                       who),
                  cap(QStringLiteral("NEW")))},
        // A note made private takes its versions along.
        {QStringLiteral("notiz_private_versions"),
         QStringLiteral(
             R"(CREATE TRIGGER notiz_private_versions AFTER UPDATE OF "Privat" ON notiz
                WHEN NEW."Privat" AND NOT OLD."Privat"
                BEGIN
                  UPDATE zettlix_versions SET "Privat" = 1
                    WHERE "Absender" = OLD."Absender" AND "Zeitmarke" = OLD."Zeitmarke";
                END)")},
        // Every 16th version thins its note's: of those older than the days kept, the
        // last of each month stays.
        {QStringLiteral("zettlix_versions_thin"),
         QStringLiteral(
             R"(CREATE TRIGGER zettlix_versions_thin AFTER INSERT ON zettlix_versions
                WHEN NEW.id % 16 = 0
                BEGIN
                  DELETE FROM zettlix_versions WHERE id IN (
                    SELECT id FROM (
                      SELECT id, coalesce(at, '') AS at,
                             lag(substr(coalesce(at, ''), 1, 7)) OVER (ORDER BY id DESC) AS later_month
                      FROM zettlix_versions
                      WHERE "Absender" = NEW."Absender" AND "Zeitmarke" = NEW."Zeitmarke")
                    WHERE later_month = substr(at, 1, 7)
                      AND at < strftime('%Y-%m-%d %H:%M:%S', 'now',
                                 '-' || coalesce((SELECT days FROM zettlix_history_keep), 90) || ' days'));
                END)")},
        // What went to the bin, or was deleted outright, stays as the note's last version.
        {QStringLiteral("notiz_DELETE_versions"),
         QStringLiteral("CREATE TRIGGER notiz_DELETE_versions AFTER DELETE ON notiz BEGIN %1 END")
             .arg(keep(Now, QStringLiteral("'deleted'"), QStringLiteral("OLD"), null, who))},
    };
}

} // namespace zettlix

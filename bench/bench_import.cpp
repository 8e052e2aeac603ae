// The import of the old shared tables: 100,000 notes with texts of 2,000 characters,
// read from Paradox tables and written through the note store, against writing the same
// rows through the store directly (the floor), both in one transaction on a fresh SQLite
// database.

#include "BenchSupport.h"
#include "NoteFields.h"
#include "NoteImport.h"
#include "OldTables.h"
#include "Table.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace zettlix;
using namespace zettlix::bench;

namespace {

// The row depends on nothing but `i`, so the old table and the direct writing get identical notes.
// Private notes, every tenth, are all anna's, since their numbers are even.
test::OldRow noteNumber(int i)
{
    const QDateTime start(QDate(2015, 1, 1), QTime(8, 0));
    QString text = QStringLiteral("Notiz %1: Grüße aus der alten Tabelle. ").arg(i);
    // One copy more than fits, then cut: the 38 characters of note 0 are repeated 53 times to
    // 2,014 and trimmed to 2,000.
    text = text.repeated(2000 / text.size() + 1).left(2000);
    return {start.addSecs(qint64(i) * 61), i % 2 ? QStringLiteral("bert") : QStringLiteral("anna"),
            QStringLiteral("Betreff Nummer %1").arg(i), text, i % 10 == 0};
}

// `path` must not have been used before, or the notes of an earlier run would be in the
// measurement; main gives each database its own name in a temporary directory.
std::shared_ptr<Session> freshDatabase(const QString& path)
{
    DatabaseLocation location;
    location.alias = QStringLiteral("Zettlix");
    location.path = path;
    return std::make_shared<Session>(location);
}

// The floor: the same rows written through a table of the store, in one transaction.
void insertDirectly(Session& session, int count)
{
    Session::Transaction transaction(session);
    session.noteWrite(QStringLiteral("notiz"));
    Table table(session);
    table.setTableName(QStringLiteral("notiz"));
    table.setKeyFields(
        {QStringLiteral("Zeitmarke"), QStringLiteral("Absender"), QStringLiteral("Betref")});
    // The fields are added once, before the table opens, and then serve every row: their setters
    // fill the record that insert() began, and post() ends it.
    const auto [zeitmarke, absender, betref, notiz, privat] = addNoteRecordFields(table);
    table.open();
    for (int i = 0; i < count; ++i) {
        const test::OldRow row = noteNumber(i);
        table.insert();
        zeitmarke.setAsDateTime(row.zeitmarke);
        absender.setValue(row.absender);
        betref.setValue(row.betref);
        notiz.setValue(row.notiz);
        privat.setAsBoolean(row.privat);
        table.post();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    std::printf("notes: %d, each with a text of 2000 characters\n", count);

    // Building the source tables happens before either timer starts, so it counts for neither
    // side.
    test::writeOldTable(dir.path(), QStringLiteral("notiz"), count, noteNumber);
    test::writeOldTable(dir.path(), QStringLiteral("no_loe"), {});
    const double memoryBefore = peakMemoryMiB();

    QElapsedTimer timer;
    const auto direct = freshDatabase(dir.filePath(QStringLiteral("direct.db")));
    // Started after the database is made, as it is for the import below, so that creating the
    // schema stays out of both times.
    timer.start();
    insertDirectly(*direct, count);
    const double floorMs = double(timer.elapsed());

    const auto imported = freshDatabase(dir.filePath(QStringLiteral("imported.db")));
    NoteImport import(*imported, dir.path(), {});
    // The importer is already constructed here; only run() is timed.
    timer.restart();
    import.run();
    const double importMs = double(timer.elapsed());
    // An incomplete import would look faster than it is, so it ends with status 1 before any
    // timing is printed.
    if (import.notes().imported != count) {
        std::printf("imported %d of %d notes\n", import.notes().imported, count);
        return 1;
    }

    print("writing the rows through the store directly", floorMs, "ms");
    print("  rows per second", count / floorMs * 1000.0, "");
    report("importing them from the old tables", importMs, "ms", floorMs, "<= 1.5");
    // Here more is better, so the ratio is the inverse of the one above: 6,000 ms against 5,000 ms
    // gives 1.2 there and 0.833 here.
    report("  rows per second of the import", count / importMs * 1000.0, "",
           count / floorMs * 1000.0);
    print("ratio import / writing through the store (goal <= 1.5)", importMs / floorMs, "");
    print("peak memory before writing", memoryBefore, "MiB");
    // The peak covers the whole process, so it includes the direct writing as well as the import.
    print("peak memory after the import", peakMemoryMiB(), "MiB");
    return 0;
}

/*
 * Tests the import of old Paradox tables into a Zettlix database, through ImportCommand::run or
 * NoteImport itself. A Fixture sets up a new database, an alias file that leads the command to it
 * and a folder for the tables; the tests write the tables there, damage them where needed, run the
 * import and compare its status, its output and the rows in the database. Row numbers and counts
 * in the expected messages come from the order of oldNotes() and oldBin(), and the offsets of
 * damaged bytes from the layout writeOldTable() gives the default shape, so these have to change
 * together.
 */
#include "Engine.h"
#include "ImportCommand.h"
#include "ImportError.h"
#include "NoteImport.h"
#include "OldTables.h"
#include "Query.h"
#include "Session.h"
#include "TempConfig.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

extern "C" {
#include <paradox.h>
}

#include <sys/stat.h>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::OldRow;
using test::OldTableShape;
using test::TestDatabase;

namespace {

QDateTime at(const QString& iso)
{
    return QDateTime::fromString(iso, Qt::ISODate);
}

// A note's five values as the database holds them, in one line for comparisons.
QString rowText(const QDateTime& stamp, const QString& sender, const QString& subject,
                const QString& text, bool isPrivate)
{
    return u"%1|%2|%3|%4|%5"_s.arg(stamp.toString(Qt::ISODate), sender, subject, text,
                                   isPrivate ? u"privat"_s : u"offen"_s);
}

// Returns the rows sorted, since the query asks for no order; expected lists have to be sorted the
// same way before they are compared.
QStringList rowsIn(Session& session, const QString& table)
{
    Query query(session);
    query.addField({u"Zeitmarke"_s, FieldType::DateTime});
    query.addField({u"Absender"_s, FieldType::String});
    query.addField({u"Betref"_s, FieldType::String});
    query.addField({u"Notiz"_s, FieldType::Memo});
    query.addField({u"Privat"_s, FieldType::Boolean});
    query.setSql(
        u"SELECT \"Zeitmarke\", \"Absender\", \"Betref\", \"Notiz\", \"Privat\" FROM %1"_s.arg(
            table));
    QStringList rows;
    for (query.open(); !query.isEmpty() && !query.eof(); query.next())
        rows.append(rowText(
            query.fieldByName(u"Zeitmarke"_s).asDateTime(),
            query.fieldByName(u"Absender"_s).asString(), query.fieldByName(u"Betref"_s).asString(),
            query.fieldByName(u"Notiz"_s).asString(), query.fieldByName(u"Privat"_s).asBoolean()));
    rows.sort();
    return rows;
}

// What the import should make of an old row: a subject beyond 50 characters is cut, the rest stays
// as it is.
QString rowText(const OldRow& row)
{
    return rowText(row.zeitmarke, row.absender, row.betref.left(50), row.notiz, row.privat);
}

// The 60 characters fill the old field exactly; the cut at 50 falls right after the z of "zu".
const QString Sixty = u"Ein Betreff mit sechzig Zeichen, der für Zettlix zu lang ist"_s;

// The notes of a workgroup as the old program left them.
QList<OldRow> oldNotes()
{
    // The order counts, as messages name rows by position. Row 3 has a subject to cut and a null
    // memo, row 6 fits the 10 bytes kept in the record, and row 7 has the key that addPresent()
    // puts into the database beforehand. The text of row 2 is 300 times 30 characters, 9000 in
    // all.
    return {
        {at(u"2024-04-24T00:00:00"_s), u"anna"_s, u"Grüße aus München"_s,
         u"Größe: Maß, Straße, ÄÖÜ äöü ß – „Zitat“"_s, false},
        {at(u"2024-12-31T23:59:59"_s), u"bert"_s, u"Geheim"_s,
         u"Langer privater Text über Öl. "_s.repeated(300), true},
        {at(u"2025-01-02T08:15:00"_s), u"anna"_s, Sixty, QString(), false, true},
        {at(u"2025-01-03T09:00:00"_s), u"carla"_s, u"65 Bytes"_s, u"x"_s.repeated(65), false},
        {at(u"2025-01-03T09:00:01"_s), u"carla"_s, u"64 Bytes"_s, u"y"_s.repeated(64), false},
        {at(u"2025-01-03T09:00:02"_s), u"carla"_s, u"Im Satz"_s, u"zehn Bytes"_s, false},
        {at(u"2025-01-04T10:00:00"_s), u"dora"_s, u"Schon da"_s, u"aus der alten Tabelle"_s, false},
    };
}

QList<OldRow> oldBin()
{
    // The bin may hold the same row twice, so both twins have to arrive; a repeated import must
    // then find both as already there.
    const OldRow twin{at(u"2023-05-05T05:05:05"_s), u"anna"_s, u"Doppelt"_s, u"zweimal gelöscht"_s,
                      false};
    return {
        {at(u"2023-01-01T12:00:00"_s), u"bert"_s, u"Weg"_s, u"gelöscht"_s, false},
        {at(u"2023-02-02T12:00:00"_s), u"bert"_s, u"Privat weg"_s, u"geheim gelöscht"_s, true},
        twin,
        twin,
    };
}

struct Outcome
{
    int status = 0;
    QString out;
    QString err;
};

} // namespace

class TestNoteImport : public QObject
{
    Q_OBJECT

private:
    // A fresh database behind the alias "Zettlix", and a folder with the old tables.
    struct Fixture
    {
        TestDatabase db;
        test::TempConfig config;
        QTemporaryDir folder;
        // Declared last and so released first, before the database it was opened from.
        std::shared_ptr<Session> session;

        Fixture()
        {
            QDir(config.dir()).mkpath(u"zettlix"_s);
            // The command is given no database, just the folder, so this alias has to name the one
            // that the session has open.
            const DatabaseLocation& location = db.location();
            config.write(location.kind == DatabaseLocation::Kind::Sqlite
                             ? "[Zettlix]\nEngine=sqlite\nPath=" + location.path.toUtf8() + '\n'
                             : "[Zettlix]\nEngine=postgresql\nConnection=" +
                                   location.connection.toUtf8() + '\n',
                         u"zettlix/aliases.conf"_s);
            session = db.open();
        }
        QString path(const QString& name) const { return folder.filePath(name); }
        void writeTables(const OldTableShape& shape = {})
        {
            test::writeOldTable(folder.path(), u"notiz"_s, oldNotes(), shape);
            test::writeOldTable(folder.path(), u"no_loe"_s, oldBin(), shape);
        }
        Outcome import(const QStringList& options = {}, bool terminal = false) const
        {
            Outcome outcome;
            QTextStream out(&outcome.out);
            QTextStream err(&outcome.err);
            outcome.status = ImportCommand::run(QStringList{u"zettlix-import"_s} + options +
                                                    QStringList{folder.path()},
                                                {out, err, terminal});
            return outcome;
        }
        // Holds only after addPresent(): one note, an empty bin and no change counted for the bin.
        // The change count of the notes is left out because addPresent() has raised it.
        bool untouched() const
        {
            return TestDatabase::count(*session, u"notiz"_s) == 1 &&
                   TestDatabase::count(*session, u"no_loe"_s) == 0 &&
                   session->changeCount(u"no_loe"_s) == 0;
        }
    };

    // The one note of the database before the import: a twin of an old one's key.
    static void addPresent(Fixture& f)
    {
        // The key equals that of row 7 in oldNotes() but the text differs, which shows whether the
        // import leaves an existing note alone.
        TestDatabase::addNote(*f.session, u"notiz"_s, at(u"2025-01-04T10:00:00"_s), u"dora"_s,
                              u"Schon da"_s, u"neuer Text"_s, false);
    }

private Q_SLOTS:
    void timestampsAsPxlibReadsThem();
    void importsEveryValueOnce();
    void dryRunWritesNothing();
    void othersSeeOneForeignChangePerTable();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void keepGoingImportsTheRest();
    void onlyTheAdministratorImportsOnTheServer();
    void commandLine();
};

// Checks the helper rather than the import: pxlib itself has to turn the stored stamps back into
// the dates that paradoxTimestamp() was given.
void TestNoteImport::timestampsAsPxlibReadsThem()
{
    QTemporaryDir folder;
    test::writeOldTable(folder.path(), u"notiz"_s, oldNotes().mid(0, 2));
    pxdoc_t* doc = PX_new();
    QCOMPARE(PX_open_file(doc, QFile::encodeName(folder.filePath(u"notiz.db"_s)).constData()), 0);
    QCOMPARE(doc->px_head->px_doscodepage, 1252);
    QByteArray record(PX_get_recordsize(doc), '\0');
    QStringList stamps;
    for (int i = 0; i < 2; ++i) {
        int deleted = 0;
        QVERIFY(PX_get_record2(doc, i, record.data(), &deleted, nullptr));
        double value = 0;
        // Zeitmarke is the first field, so its 8 bytes start the record; 1 means that it holds a
        // value, not null.
        QCOMPARE(PX_get_data_double(doc, record.data(), 8, &value), 1);
        char* text = PX_timestamp2string(doc, value, "Y-m-d H:i:s");
        stamps.append(QString::fromLatin1(text));
        // The text was allocated by the document and goes back through its own free.
        doc->free(doc, text);
    }
    PX_close(doc);
    PX_delete(doc);
    QCOMPARE(stamps, (QStringList{u"2024-04-24 00:00:00"_s, u"2024-12-31 23:59:59"_s}));
}

void TestNoteImport::importsEveryValueOnce()
{
    Fixture f;
    addPresent(f);
    f.writeTables();

    const Outcome first = f.import();
    QVERIFY2(first.status == 0, qPrintable(first.err));
    QVERIFY2(first.out.contains(
                 u"notiz.db: 7 rows read, 6 imported, 1 already there, 1 cut to size, 0 refused"_s),
             qPrintable(first.out));
    QVERIFY2(
        first.out.contains(
            u"no_loe.db: 4 rows read, 4 imported, 0 already there, 0 cut to size, 0 refused"_s),
        qPrintable(first.out));

    QStringList notes;
    for (const OldRow& row : oldNotes().mid(0, 6))
        notes.append(rowText(row));
    // Row 7 was already there, so the text from addPresent() has to survive, not the one from the
    // old table.
    notes.append(
        rowText(at(u"2025-01-04T10:00:00"_s), u"dora"_s, u"Schon da"_s, u"neuer Text"_s, false));
    notes.sort();
    QCOMPARE(rowsIn(*f.session, u"notiz"_s), notes);
    QVERIFY(notes.join(u'\n').contains(Sixty.left(50) + u'|'));
    QStringList bin;
    for (const OldRow& row : oldBin())
        bin.append(rowText(row));
    bin.sort();
    QCOMPARE(rowsIn(*f.session, u"no_loe"_s), bin);

    // Again: everything is there.
    const Outcome second = f.import();
    QCOMPARE(second.status, 0);
    QVERIFY2(second.out.contains(u"notiz.db: 7 rows read, 0 imported, 7 already there"_s),
             qPrintable(second.out));
    // The twins count one for one: two in the bin cover two in the table.
    QVERIFY2(second.out.contains(u"no_loe.db: 4 rows read, 0 imported, 4 already there"_s),
             qPrintable(second.out));
    QCOMPARE(rowsIn(*f.session, u"notiz"_s), notes);
    QCOMPARE(rowsIn(*f.session, u"no_loe"_s), bin);
}

void TestNoteImport::dryRunWritesNothing()
{
    Fixture f;
    addPresent(f);
    QList<OldRow> many;
    // 2500 is no multiple of 1000, so the last progress line has to come from the end of the table
    // and not from the regular step.
    for (int i = 0; i < 2500; ++i)
        many.append({at(u"2020-01-01T00:00:00"_s).addSecs(i), u"anna"_s, u"Nummer %1"_s.arg(i),
                     u"Text"_s, false});
    test::writeOldTable(f.folder.path(), u"notiz"_s, many);
    test::writeOldTable(f.folder.path(), u"no_loe"_s, oldBin());

    const Outcome outcome = f.import({u"--dry-run"_s}, true);
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QVERIFY2(outcome.out.contains(u"notiz.db: 2500 rows read, 2500 to import, 0 already there"_s),
             qPrintable(outcome.out));
    QVERIFY(outcome.out.contains(u"no_loe.db: 4 rows read, 4 to import"_s));
    QVERIFY(outcome.out.contains(u"Dry run: nothing was written."_s));
    // Progress on a terminal, every 1,000 rows.
    QVERIFY2(outcome.err.contains(u"\rnotiz.db: 1000 of 2500 rows"_s), qPrintable(outcome.err));
    QVERIFY(outcome.err.contains(u"\rnotiz.db: 2500 of 2500 rows\n"_s));
    QVERIFY(f.untouched());
    // The one change is addPresent()'s own; untouched() leaves this count out.
    QCOMPARE(f.session->changeCount(u"notiz"_s), 1);
}

// A second session on the same database watches both tables while the first imports; it should
// hear one change per table, however many rows came in.
void TestNoteImport::othersSeeOneForeignChangePerTable()
{
    Fixture f;
    f.writeTables();
    const std::shared_ptr<Session> other = f.db.open();
    QList<TableChange> changes;
    const auto record = [&](const TableChange& change) { changes.append(change); };
    const auto notes = other->watchTable(u"notiz"_s, record);
    const auto bin = other->watchTable(u"no_loe"_s, record);
    // Taken before the import, so that the difference counts just its rows: 7, one for each note,
    // though the watcher is called once.
    const qint64 before = other->changeCount(u"notiz"_s);

    NoteImport import(*f.session, f.folder.path(), {});
    import.run();
    QVERIFY(import.written());
    other->checkForChanges();
    QCOMPARE(changes.size(), 2);
    for (const TableChange& change : std::as_const(changes))
        QVERIFY2(change.foreign, qPrintable(change.table));
    QCOMPARE(other->changeCount(u"notiz"_s) - before, 7);
}

void TestNoteImport::badInputWritesNothing_data()
{
    // The damage is a small command: a verb, mostly a file, then its arguments, with offsets in
    // decimal and bytes in hex. badInputWritesNothing() splits it at the spaces and carries it
    // out. The message is a part that the output has to contain; %1 stands for the path of the
    // memo file.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");

    QTest::newRow("no notes table")
        << u"remove notiz.db"_s << QStringList() << u"notiz.db does not exist."_s;
    QTest::newRow("no bin table") << u"remove no_loe.db"_s << QStringList()
                                  << u"no_loe.db does not exist."_s;
    QTest::newRow("header cut off")
        << u"truncate notiz.db 100"_s << QStringList() << u"notiz.db is"_s;
    // The first record begins at 2054 and each takes 239 bytes, so the cut at 3000 falls into row
    // 4.
    QTest::newRow("file cut short") << u"truncate notiz.db 3000"_s << QStringList()
                                    << u"notiz.db is damaged: its header promises"_s;
    QTest::newRow("not paradox") << u"garbage notiz.db"_s << QStringList()
                                 << u"notiz.db is damaged"_s;
    QTest::newRow("pipe") << u"pipe notiz.db"_s << QStringList()
                          << u"notiz.db is not a plain file."_s;
    QTest::newRow("two names") << u"copy notiz.db NOTIZ.DB"_s << QStringList()
                               << u"DB: which one is meant cannot be told; remove the others."_s;
    // Headers that kept pxlib busy for ever, or reading far past the file.
    QTest::newRow("blocks in a circle") << u"poke notiz.db 2048 0100"_s << QStringList()
                                        << u"its blocks link in a circle at block 1"_s;
    // The row count begins at byte 6; 7 becomes 1 while the blocks keep their rows.
    QTest::newRow("rows not counted") << u"poke notiz.db 6 01"_s << QStringList()
                                      << u"its header counts 1 rows, its blocks hold 7"_s;
    QTest::newRow("encrypted") << u"poke notiz.db 92 01"_s << QStringList()
                               << u"notiz.db is encrypted"_s;
    // A version whose header pxlib does not read: it would decrypt with what it never read.
    QTest::newRow("file version 13") << u"poke notiz.db 57 0d"_s << QStringList()
                                     << u"(file version 13) that the import does not read"_s;
    // Byte 34 is the high half of the field count: 0xFF over the 5 in the low half gives 0xFF05,
    // or 65285.
    QTest::newRow("65285 fields") << u"poke notiz.db 34 ff"_s << QStringList()
                                  << u"its header announces 65285 fields"_s;
    // Low byte first: b0 04 is 0x04B0, or 1200.
    QTest::newRow("unicode code page") << u"poke notiz.db 106 b004"_s << QStringList()
                                       << u"code page 1200, which is none of the"_s;
    QTest::newRow("sixth field")
        << u"shape extra"_s << QStringList()
        << u"has the fields Zeitmarke, Absender, Betref, Notiz, Privat, Farbe"_s;
    QTest::newRow("other type") << u"shape text"_s << QStringList()
                                << u"the field Privat is of another type"_s;
    // Rows: the first one's time stamp (after the block's 6-byte head) and its Privat.
    QTest::newRow("year 17840") << u"poke notiz.db 2054 c300000000000000"_s << QStringList()
                                << u"row 1 refused: it has no valid time stamp"_s;
    // Privat lies behind the other four fields: 2054 + 8 + 150 + 60 + 20 = 2292. A change to the
    // lengths in writeOldTable() moves it.
    QTest::newRow("privat neither")
        << u"poke notiz.db 2292 05"_s << QStringList() << u"row 1 refused: its Privat holds 05"_s;
    QTest::newRow("one key twice")
        << u"twins"_s << QStringList()
        << u"row 8 refused: its key (time stamp, sender, subject) is that of row 3"_s;
    // One byte beyond 1 MB is reported as 1025 KB, so the size is rounded up; 1024 KB would look
    // allowed.
    QTest::newRow("text beyond 1 MB")
        << u"huge"_s << QStringList()
        << u"row 2 refused: its text holds 1025 KB; a note holds at most 1 MB"_s;
    QTest::newRow("no memo file")
        << u"remove notiz.mb"_s << QStringList()
        << u"rows 1 to 2 refused: its text cannot be read: the memo file %1 is missing"_s;
    QTest::newRow("memo block damaged")
        << u"poke notiz.mb 4096 07"_s << QStringList()
        << u"row 1 refused: its text cannot be read: the memo file %1 is damaged: the block at byte 4096 is of type 7, not 3"_s;
    QTest::newRow("memo into its table")
        << u"starts notiz.mb 4096"_s << QStringList()
        << u"refused: its text cannot be read: the memo file %1 is damaged: entry"_s;
    QTest::newRow("dry run, no memo file")
        << u"remove notiz.mb"_s << QStringList{u"--dry-run"_s} << u"rows 1 to 2 refused"_s;
}

void TestNoteImport::badInputWritesNothing()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    Fixture f;
    addPresent(f);
    const QStringList words = damage.split(u' ');
    const QString file = words.value(1);
    OldTableShape shape;
    // These two damages are in the shape itself, so they have to be known before the tables are
    // written; no branch below matches them.
    shape.extraField = damage == u"shape extra";
    shape.privatAsText = damage == u"shape text";
    f.writeTables(shape);
    if (words[0] == u"twins") {
        // A subject that differs from another one only after its 50th character.
        QList<OldRow> notes = oldNotes();
        // Becomes row 8. Its subject of 57 characters fits the old field, so the two keys differ
        // there and meet only after the cut to 50.
        notes.append(notes[2]);
        notes.last().betref = Sixty.left(50) + u" anders"_s;
        test::writeOldTable(f.folder.path(), u"notiz"_s, notes);
    } else if (words[0] == u"huge") {
        QList<OldRow> notes = oldNotes();
        notes[1].notiz = QString(1024 * 1024 + 1, u'x');
        notes[1].noMemo = false;
        test::writeOldTable(f.folder.path(), u"notiz"_s, notes);
    } else if (words[0] == u"copy") {
        QVERIFY(QFile::copy(f.path(file), f.path(words[2])));
    } else if (words[0] == u"starts") {
        // Every entry of the block points at the block's own head.
        QFile memo(f.path(file));
        // ReadWrite keeps the contents; WriteOnly would empty the file first.
        QVERIFY(memo.open(QIODevice::ReadWrite));
        for (int entry = 0; entry < 64; ++entry) {
            // The table of entries starts 12 bytes into the block at 5 bytes an entry, with the
            // start of the text in the first byte: entry 3 lies at 4096 + 12 + 15 = 4123.
            QVERIFY(memo.seek(words[2].toInt() + 12 + entry * 5));
            memo.write(QByteArray(1, '\0'));
        }
    } else if (words[0] == u"remove") {
        QVERIFY(QFile::remove(f.path(file)));
    } else if (words[0] == u"truncate") {
        QVERIFY(QFile::resize(f.path(file), words[2].toInt()));
    } else if (words[0] == u"garbage") {
        QFile table(f.path(file));
        // Overwrites just the first 64 bytes, so the file keeps its length and fails by its
        // header.
        QVERIFY(table.open(QIODevice::ReadWrite));
        table.write(QByteArray(64, '\x34'));
    } else if (words[0] == u"pipe") {
        // mkfifo() fails where the name exists, so the table goes first. Opening a pipe for
        // reading waits for a writer, and none comes: an import that opened it before looking at
        // its kind would hang here.
        QVERIFY(QFile::remove(f.path(file)));
        QCOMPARE(mkfifo(QFile::encodeName(f.path(file)).constData(), 0600), 0);
    } else if (words[0] == u"poke") {
        QFile damaged(f.path(file));
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.seek(words[2].toInt()));
        damaged.write(QByteArray::fromHex(words[3].toLatin1()));
    }

    const Outcome outcome = f.import(options);
    QCOMPARE(outcome.status, 1);
    // arg() warns when the text has no place marker, so it is called just where there is one.
    const QString expected =
        message.contains(u"%1"_s) ? message.arg(f.path(u"notiz.mb"_s)) : message;
    QVERIFY2((outcome.out + outcome.err).contains(expected), qPrintable(outcome.out + outcome.err));
    QVERIFY2((outcome.out + outcome.err).contains(u"Nothing was written"_s) ||
                 options.contains(u"--dry-run"_s),
             qPrintable(outcome.out + outcome.err));
    QVERIFY(f.untouched());
}

void TestNoteImport::keepGoingImportsTheRest()
{
    Fixture f;
    f.writeTables();
    QVERIFY(QFile::remove(f.path(u"notiz.mb"_s)));

    // addPresent() is not called here, so row 7 is refused for its text instead of being found
    // already there. Rows 3 and 6 go in, and 1, 2, 4, 5 and 7 are refused: 2 + 5 = 7.
    const Outcome outcome = f.import({u"--keep-going"_s});
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    // The notes whose texts lie in the memo file are refused; the empty one and the one
    // kept whole in its row go in.
    QVERIFY2(outcome.out.contains(
                 u"notiz.db: 7 rows read, 2 imported, 0 already there, 1 cut to size, 5 refused"_s),
             qPrintable(outcome.out));
    // Runs of rows refused for one reason are one line.
    QVERIFY(
        outcome.out.contains(u"  rows 1 to 2 refused: its text cannot be read: the memo file "_s));
    QVERIFY(outcome.out.contains(u"  rows 4 to 5 refused: its text cannot be read"_s));
    QVERIFY(outcome.out.contains(u"  row 7 refused: its text cannot be read"_s));
    QCOMPARE(rowsIn(*f.session, u"notiz"_s),
             (QStringList{rowText(oldNotes()[2]), rowText(oldNotes()[5])}));
    // The bin has a memo file of its own, no_loe.mb, so all its rows still go in.
    QCOMPARE(TestDatabase::count(*f.session, u"no_loe"_s), 4);
}

void TestNoteImport::onlyTheAdministratorImportsOnTheServer()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server's rule");
    Fixture f;
    f.writeTables();
    f.db.addMembers({u"importing_member"_s});
    const std::shared_ptr<Session> member = f.db.openAs(u"importing_member"_s);
    NoteImport import(*member, f.folder.path(), {});
    // Stays empty if run() does not throw, and then the check on the message fails.
    QString error;
    try {
        import.run();
    } catch (const ImportError& e) {
        error = e.message();
    }
    QVERIFY2(error.contains(u"only a database superuser may"_s), qPrintable(error));
    QCOMPARE(TestDatabase::count(*f.session, u"notiz"_s), 0);
}

// Needs no fixture: these calls end at their arguments. Help and version count as success with 0,
// wrong usage gives 2.
void TestNoteImport::commandLine()
{
    struct Case
    {
        QStringList arguments;
        int status;
        QString output;
    };
    const QList<Case> cases{
        {{u"--help"_s}, 0, u" [options] FOLDER"_s},
        {{u"--version"_s}, 0, u"zettlix-import "_s},
        {{u"--bogus"_s, u"x"_s}, 2, u"Unknown option 'bogus'"_s},
        {{}, 2, u"name one folder"_s},
        {{u"a"_s, u"b"_s}, 2, u"name one folder"_s},
    };
    for (const Case& c : cases) {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        const int status = ImportCommand::run(QStringList{u"zettlix-import"_s} + c.arguments,
                                              {outStream, errStream});
        QCOMPARE(status, c.status);
        QVERIFY2((out + err).contains(c.output), qPrintable(out + err));
    }
}

QTEST_GUILESS_MAIN(TestNoteImport)
#include "tst_noteimport.moc"

// Writes the fuzz targets' generated seeds into a folder (fuzz/seeds): old tables through
// pxlib as the import's tests make them, and the state files as the program itself
// writes them. make_seeds FOLDER
#include "DatabaseLocation.h"
#include "Drafts.h"
#include "OldTables.h"
#include "ParadoxTable.h"
#include "SeenChanges.h"
#include "Session.h"
#include "StateFolder.h"
#include "TopicRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace zettlix;

// Set by main before either generator runs. Seed folders and file names are resolved against it,
// and a default QDir would mean the current folder.
QDir output;

// qFatal ends the program, so callers use the returned bytes without a check. An empty result
// means an empty file, not a failed read.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The target becomes a subfolder of the output folder, made on demand. An existing seed of the
// same name is replaced, and a short write ends the program just as a failed open does.
void writeSeed(const QString& target, const QString& name, const QByteArray& content)
{
    if (!output.mkpath(target))
        qFatal("cannot make %s", qPrintable(output.filePath(target)));
    QFile file(output.filePath(target + u'/' + name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    std::printf("%s: %lld bytes\n", qPrintable(file.fileName()), qint64(content.size()));
}

// fuzz_oldtable's input: the table's length, the table, the memo file (if any).
QByteArray tableInput(const QString& folder, const QString& name, bool withMemos)
{
    const QByteArray table = readAll(QDir(folder).filePath(name + QStringLiteral(".db")));
    QByteArray length(4, '\0');
    // The byte order is fixed because fuzz_oldtable reads the length with qFromLittleEndian,
    // whatever the machine. A table of 2048 bytes gives 00 08 00 00.
    qToLittleEndian<quint32>(quint32(table.size()), length.data());
    // Without memos the input ends with the table's last byte. The target then finds no bytes left
    // over and removes notiz.mb instead of writing an empty one.
    return length + table +
           (withMemos ? readAll(QDir(folder).filePath(name + QStringLiteral(".mb")))
                      : QByteArray());
}

// Also makes the memofile seeds, since they are cut from the first table made here. The temporary
// folders vanish on return, so everything must be read from them before that.
void oldTables()
{
    QTemporaryDir folder;
    const QDateTime start(QDate(2019, 3, 1), QTime(8, 0));
    // Texts in the record, in a block of small texts and in a block of their own.
    test::writeOldTable(
        folder.path(), QStringLiteral("notiz"),
        {{start, QStringLiteral("alt"), QStringLiteral("Kurz"), QStringLiteral("kurz"), false},
         {start.addSecs(60), QStringLiteral("alt"), QStringLiteral("Übernommen"),
          QStringLiteral("Übernommen aus der alten Tabelle, Nummer 1."), true},
         {start.addSecs(120), QStringLiteral("müller"), QStringLiteral("Lang"),
          QStringLiteral("Eine lange Notiz. ").repeated(200), false},
         {start.addSecs(180), QStringLiteral("alt"), QStringLiteral("Leer"), QString(), false,
          true}});
    writeSeed(QStringLiteral("oldtable"), QStringLiteral("notes-cp1252"),
              tableInput(folder.path(), QStringLiteral("notiz"), true));

    QTemporaryDir dos;
    test::OldTableShape shape;
    shape.codePage = 850;
    shape.betrefLength = 40;
    shape.memoLeading = 1;
    test::writeOldTable(
        dos.path(), QStringLiteral("no_loe"),
        {{start, QStringLiteral("alt"), QStringLiteral("Gelöscht"), QStringLiteral("weg"), false},
         {start.addSecs(1), QStringLiteral("alt"), QStringLiteral("Auch gelöscht"),
          QStringLiteral("ganz weg"), true}},
        shape);
    writeSeed(QStringLiteral("oldtable"), QStringLiteral("bin-cp850"),
              tableInput(dos.path(), QStringLiteral("no_loe"), true));
    // The same table as the seed before, so the two inputs differ just in the memo bytes at the
    // end.
    writeSeed(QStringLiteral("oldtable"), QStringLiteral("bin-without-memo-file"),
              tableInput(dos.path(), QStringLiteral("no_loe"), false));

    // fuzz_memofile's input: each memo field of the first table with its memo file.
    const ParadoxTable table(QDir(folder.path()).filePath(QStringLiteral("notiz.db")));
    // Read once and appended whole to each row's seed: a memo field holds a pointer into this
    // file, so its offsets must stay as they are.
    const QByteArray memos = readAll(QDir(folder.path()).filePath(QStringLiteral("notiz.mb")));
    for (const ParadoxField& field : table.fields()) {
        if (field.name != u"Notiz")
            continue;
        for (int i = 0; i < table.recordCount(); ++i) {
            const QByteArray bytes = table.record(i).mid(field.offset, field.length);
            // The first byte is the count of text bytes that stand before the 10-byte pointer. The
            // target computes n % 64 + 10 to get the field length back, so this holds for fields
            // of 10 to 73 bytes: a field of 11 bytes gives n = 1, and 1 % 64 + 10 is 11 again.
            writeSeed(QStringLiteral("memofile"), QStringLiteral("row%1").arg(i + 1),
                      char(field.length - 10) + bytes + memos);
        }
    }
}

// Lets SeenChanges and Drafts write their own files in a temporary state folder and copies the
// results. Just the older JSON form is put together by hand.
void stateFiles()
{
    QTemporaryDir folder;
    // Must come before the first state file is named or written, so that the files land in the
    // temporary folder and not among those of the user who runs the tool.
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("state"))));
    DatabaseLocation location;
    location.alias = QStringLiteral("Zettlix");
    location.path = folder.filePath(QStringLiteral("Zettlix.db"));
    const QString stamp = QStringLiteral("2026-12-15 10:00:00");
    {
        Session session(location);
        SeenChanges bert(location, QStringLiteral("bert"));
        // begin comes before the inserts and refresh after them, so the three journal entries are
        // changes that happened after bert started on this database.
        bert.begin(session);
        // The stamp, the sender and the subjects are those fuzz_seenchanges asks for, so the marks
        // in the seed belong to notes the target looks up. The entries name anna as the one who
        // made them, since the marks are for changes by others.
        for (const char* subject : {"Neu", "Plan", "Gesehen"})
            session.execSql(
                QStringLiteral(R"(INSERT INTO zettlix_journal (at, kind, "Zeitmarke", "Absender",
                                  "Betref", "Privat", who)
                                  VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now'), 'changed', '%1',
                                          'anna', '%2', 0, 'anna'))")
                    .arg(stamp, QLatin1String(subject)));
        bert.refresh(session);
        bert.save();
        // Reads what save has just put on disk, so the seed has the exact form the program writes.
        writeSeed(QStringLiteral("seenchanges"), QStringLiteral("state"), readAll(bert.filePath()));
    }

    // As an older Zettlix wrote it: marks by their keys' texts.
    const auto key = [&stamp](const QString& subject) {
        // The three parts are joined by the control character 0x1F, which does not occur in the
        // stamp, the name or the subjects used here.
        return stamp + u'\x1f' + QStringLiteral("anna") + u'\x1f' + subject;
    };
    // The integer division drops the seconds, so the time is a whole minute: 125 becomes 120. It
    // is a double because JSON numbers are held as such.
    const double now = double(QDateTime::currentSecsSinceEpoch() / 60 * 60);
    // Gesehen stands under "seen", while Neu and Plan stand under "marks", so a reader of this
    // seed goes through both objects.
    const QJsonObject old{
        {QStringLiteral("database"), location.describe()},
        {QStringLiteral("user"), QStringLiteral("bert")},
        {QStringLiteral("settled"), 2.0},
        {QStringLiteral("seen"), QJsonObject{{key(QStringLiteral("Gesehen")), 3.0}}},
        {QStringLiteral("marks"),
         QJsonObject{
             {key(QStringLiteral("Neu")), QJsonArray{1.0, 0, QStringLiteral("anna"), now}},
             {key(QStringLiteral("Plan")), QJsonArray{2.0, 1, QStringLiteral("anna"), now}}}}};
    writeSeed(QStringLiteral("seenchanges"), QStringLiteral("old.json"),
              QJsonDocument(old).toJson(QJsonDocument::Compact));

    Drafts drafts(location, QStringLiteral("bert"));
    // An edit of an existing note: it carries the old text beside the new one. The values are
    // positional and must follow the order of Draft's members.
    drafts.keep({false, stamp, QStringLiteral("anna"), QStringLiteral("Plan"), false,
                 QStringLiteral("Der alte Text."), QStringLiteral("Der neue Text, halb getippt"),
                 QDateTime::currentDateTimeUtc()});
    // A new note has no old text, hence the empty string. Each keep writes the file anew, so
    // reading it once after the second call gets both drafts.
    drafts.keep({true, QStringLiteral("2026-12-16 08:30:00"), QStringLiteral("bert"),
                 QStringLiteral("Neu"), true, QString(), QStringLiteral("Eine neue Notiz"),
                 QDateTime::currentDateTimeUtc()});
    writeSeed(QStringLiteral("drafts"), QStringLiteral("edit-and-new.json"),
              readAll(StateFolder::filePath(
                  location.stateFileName(QStringLiteral("drafts"), QStringLiteral("bert")))));
}

} // namespace

int main(int argc, char** argv)
{
    // Made before the generators, because Session's database connection needs a living application
    // object. As a local of main it also outlives the sessions they open.
    const QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    // Must be set before the generators run, as writeSeed resolves its paths against it. The
    // argument is decoded with the local 8-bit encoding.
    output = QDir(QString::fromLocal8Bit(argv[1]));
    oldTables();
    stateFiles();
    return 0;
}

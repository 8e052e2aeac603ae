/*
 * Copies the two old tables into the session's database in two passes. check() reads the rows of
 * both and collects refusals; unless these stop the run, write() reads the rows again and inserts
 * those neither refused nor already there. The refusals in each TableReport link the passes by row
 * number. Rows are compared as strings built by keyOf and binRowOf, so senders and subjects must
 * be cut to their field sizes before a key is made. A dry run takes the same path without
 * transaction and inserts.
 */
#include "NoteImport.h"

#include "Engine.h"
#include "ImportError.h"
#include "NoteFields.h"
#include "Query.h"
#include "Session.h"
#include "Table.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

namespace zettlix {

namespace {

constexpr int ProgressEvery = 1000;

QString keyOf(const QDateTime& zeitmarke, const QString& absender, const QString& betref)
{
    // The separator keeps the parts apart: without it, sender "ab" with subject "c" would equal
    // sender "a" with subject "bc". The time stamp counts to the whole second.
    return zeitmarke.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QChar(0x1f) + absender +
           QChar(0x1f) + betref;
}

// A bin row by all five of its values; the text by its digest, so that the rows of a
// large bin need not be held.
QString binRowOf(const QString& key, const QString& notiz, bool privat)
{
    const QByteArray digest =
        QCryptographicHash::hash(notiz.toUtf8(), QCryptographicHash::Sha256).toBase64();
    return key + QChar(0x1f) + QString::fromLatin1(digest) + (privat ? u'1' : u'0');
}

// The rows a table holds now, as keys (the notes) or whole rows counted (the bin, where
// a row may be there twice).
QHash<QString, int> rowsOf(Session& session, const QString& table, bool isBin)
{
    Query query(session);
    query.addField(zeitmarkeField(false));
    query.addField(absenderField(false));
    query.addField(betrefField(false));
    query.addField(privatField(false));
    if (isBin)
        query.addField(notizField());
    // The text is fetched for the bin alone, since a note is known by its key. The table name goes
    // into the statement as it stands; write() passes one of two fixed names.
    query.setSql(QStringLiteral(R"(SELECT "Zeitmarke", "Absender", "Betref", "Privat"%1 FROM %2)")
                     .arg(isBin ? QStringLiteral(R"(, "Notiz")") : QString(), table));
    query.setUnidirectional(true);
    QHash<QString, int> rows;
    for (query.open(); !query.eof(); query.next()) {
        if (query.isEmpty())
            break;
        const QString key = keyOf(query.fieldByName(QStringLiteral("Zeitmarke")).asDateTime(),
                                  query.fieldByName(QStringLiteral("Absender")).asString(),
                                  query.fieldByName(QStringLiteral("Betref")).asString());
        const bool privat = query.fieldByName(QStringLiteral("Privat")).asBoolean();
        // A missing entry starts at 0, so three equal bin rows count 3.
        ++rows[isBin ? binRowOf(key, query.fieldByName(QStringLiteral("Notiz")).asString(), privat)
                     : key];
    }
    query.close();
    return rows;
}

} // namespace

NoteImport::NoteImport(Session& session, QString folder, Options options)
    : m_session(session), m_folder(std::move(folder)), m_options(options)
{}

void NoteImport::run(const Progress& progress)
{
    // Both tables are opened before anything is written, so a missing or foreign bin table stops
    // the run while the database is still untouched.
    OldNotesTable notes(m_folder, QStringLiteral("notiz.db"));
    OldNotesTable bin(m_folder, QStringLiteral("no_loe.db"));
    m_notes = TableReport();
    m_notes.file = notes.path();
    m_bin = TableReport();
    m_bin.file = bin.path();
    m_written = false;
    m_committed.clear();

    // Both checks come before the first write, so a refused row in the bin also holds back the
    // notes. A dry run goes on past refusals to count what would be imported and what is there.
    check(notes, m_notes, false, progress);
    check(bin, m_bin, true, progress);
    const bool refused = !m_notes.refused.isEmpty() || !m_bin.refused.isEmpty();
    if (refused && !m_options.keepGoing && !m_options.dryRun)
        return;
    if (!m_options.dryRun && !m_session.engine().mayWriteForEveryone(m_session))
        throw ImportError(QStringLiteral(
            "The import writes notes under every sender's name, which on this server only a "
            "database superuser may: run it as one (sudo -u postgres zettlix-import FOLDER)."));

    write(notes, m_notes, false, progress);
    write(bin, m_bin, true, progress);
    // Reached when both tables have gone through; an exception in either leaves it false.
    m_written = !m_options.dryRun;
}

void NoteImport::check(OldNotesTable& table, TableReport& report, bool isBin,
                       const Progress& progress)
{
    report.read = table.rowCount();
    // Two notes of one key (a subject that the cut to size makes equal, a damaged key)
    // cannot both go in, and which one is meant cannot be told.
    QHash<QString, int> keys;
    for (int i = 0; i < table.rowCount(); ++i) {
        const auto row = table.read(i);
        const auto* note = std::get_if<OldNote>(&row);
        // note is null for a refusal, so this branch has to come before those that use it.
        if (const auto* refusal = std::get_if<RefusedRow>(&row)) {
            report.refused.append(*refusal);
        } else if (const qsizetype bytes = note->notiz.toUtf8().size(); bytes > MaxMemoBytes) {
            // Measured in UTF-8 bytes, not characters, and rounded up to whole KB: 2,000,000 bytes
            // show as 1954. Rows are numbered from 1, hence i + 1.
            report.refused.append(
                {i + 1, QStringLiteral("its text holds %1 KB; a note holds at most 1 MB")
                            .arg((bytes + 1023) / 1024)});
        } else if (!isBin) {
            // The key is made from the values as they will be stored, so two subjects that differ
            // only beyond the field's size are found here and not in the middle of writing.
            const QString key =
                keyOf(note->zeitmarke, Field::textForWriting(note->absender, AbsenderSize),
                      Field::textForWriting(note->betref, BetrefSize));
            // value() gives 0 for an unknown key, which no row number equals. The first row of a
            // key stays importable, and later ones are refused naming it. Rows already refused do
            // not enter the table of keys.
            if (const int first = keys.value(key); first > 0)
                report.refused.append(
                    {i + 1,
                     QStringLiteral("its key (time stamp, sender, subject) is that of row %1")
                         .arg(first)});
            else
                keys.insert(key, i + 1);
        }
        if (progress && (i + 1) % ProgressEvery == 0)
            progress(table.path(), i + 1, table.rowCount());
    }
}

void NoteImport::write(OldNotesTable& table, TableReport& report, bool isBin,
                       const Progress& progress)
{
    const QString tableName = isBin ? QStringLiteral("no_loe") : QStringLiteral("notiz");
    // One transaction per table: the notes are committed before the bin's begins, so a failure in
    // the bin does not take them back.
    std::optional<Session::Transaction> transaction;
    if (!m_options.dryRun) {
        transaction.emplace(m_session);
        m_session.noteWrite(tableName);
    }
    QHash<QString, int> present = rowsOf(m_session, tableName, isBin);

    Table target(m_session);
    target.setTableName(tableName);
    // The bin may hold equal rows, so its values cannot identify one and the row id column does; a
    // note is identified by its three key fields.
    if (isBin)
        target.setRowIdColumn(QStringLiteral("Nr"));
    else
        target.setKeyFields(
            {QStringLiteral("Zeitmarke"), QStringLiteral("Absender"), QStringLiteral("Betref")});
    // Needed in a dry run too, though the table is not opened then: the fields cut sender and
    // subject below.
    const auto [zeitmarke, absender, betref, notiz, privat] = addNoteRecordFields(target);
    if (!m_options.dryRun)
        target.open();

    QSet<int> refusedRows;
    for (const RefusedRow& refusal : std::as_const(report.refused))
        refusedRows.insert(refusal.row);
    for (int i = 0; i < table.rowCount(); ++i) {
        const auto row = table.read(i);
        if (progress && (i + 1) % ProgressEvery == 0)
            progress(table.path(), i + 1, table.rowCount());
        const auto* note = std::get_if<OldNote>(&row);
        // The set holds back rows that read() returns as sound notes but check() refused for their
        // size or a repeated key.
        if (!note || refusedRows.contains(i + 1))
            continue;
        const QString sender = absender.forWriting(note->absender).toString();
        const QString subject = betref.forWriting(note->betref).toString();
        // Counts rows, not values: one with both sender and subject cut adds 1. Rows then skipped
        // as present are counted as well.
        if (sender != note->absender || subject != note->betref)
            ++report.cut;
        const QString key = keyOf(note->zeitmarke, sender, subject);
        const QString identity = isBin ? binRowOf(key, note->notiz, note->privat) : key;
        // If the database holds two equal bin rows and the file three, the first two use up the
        // count and the third is imported. For a note the count stays, as its key can be there
        // just once.
        if (int& count = present[identity]; count > 0) {
            // A note of that key is there; a bin row's twin consumes one of its kind.
            if (isBin)
                --count;
            ++report.present;
            continue;
        }
        // The bin's count is not raised after an import, so that a second equal row of the file
        // goes in too instead of being taken for one already there.
        if (!isBin)
            present[identity] = 1;
        ++report.imported;
        if (m_options.dryRun)
            continue;
        target.insert();
        zeitmarke.setAsDateTime(note->zeitmarke);
        absender.setValue(sender);
        betref.setValue(subject);
        notiz.setValue(note->notiz);
        privat.setAsBoolean(note->privat);
        target.post();
    }
    // Brings done up to total whatever the number of rows: 2,500 rows report at 1,000, 2,000 and
    // 2,500.
    if (progress)
        progress(table.path(), table.rowCount(), table.rowCount());
    if (transaction) {
        transaction->commit();
        // Appended after commit() has returned, so a table whose commit throws is not listed as
        // committed.
        m_committed.append(table.path());
    }
}

} // namespace zettlix

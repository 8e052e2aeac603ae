/*
 * Exercises the dataset layer (Table, Query, Session transactions and the grid model) against a
 * database created afresh for each test. A test typically fills a pending row through the helpers,
 * posts it, and then checks the result by a row count, a second session or a second dataset, so
 * that it sees what was stored and not only what the first dataset holds in memory. Refusals are
 * turned into a message or an engine code by two small wrappers, which lets failing calls be
 * compared like ordinary values. The fixture owns one database and one session, and the session
 * must be released first.
 */
#include "Application.h"
#include "DataSource.h"
#include "DatasetTableModel.h"
#include "DateTimeText.h"
#include "Errors.h"
#include "Query.h"
#include "RecordingMessageService.h"
#include "Table.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <sys/fsuid.h>
#include <unistd.h>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TestDatabase;

namespace {

// Whole seconds only, because the round trip test expects a fraction to be lost on storing.
// Several tests also spell this value as the text 15.12.26 13:05:09, so the two must change
// together.
const QDateTime Stamp(QDate(2026, 12, 15), QTime(13, 5, 9));

// Must be called before the dataset is opened. The order is also the column order of the grid
// model: Zeitmarke is column 0, Notiz 3 and Privat 4. The sizes 150 and 50 are the lengths at
// which texts are cut. Notiz stays optional whatever the flag says, since an empty note text reads
// back as null.
void addNoteFields(Dataset& dataSet, bool required)
{
    dataSet.addField({QStringLiteral("Zeitmarke"), FieldType::DateTime, 0, required});
    dataSet.addField({QStringLiteral("Absender"), FieldType::String, 150, required});
    dataSet.addField({QStringLiteral("Betref"), FieldType::String, 50, required});
    dataSet.addField({QStringLiteral("Notiz"), FieldType::Memo, 0, false});
    dataSet.addField({QStringLiteral("Privat"), FieldType::Boolean, 0, required});
}

// The notes table as the program opens it: keyed by (Zeitmarke, Absender, Betref).
std::unique_ptr<Table> notesTable(Session& session)
{
    auto table = std::make_unique<Table>(session);
    table->setObjectName(QStringLiteral("SpeichernTable"));
    table->setTableName(QStringLiteral("notiz"));
    table->setKeyFields(
        {QStringLiteral("Zeitmarke"), QStringLiteral("Absender"), QStringLiteral("Betref")});
    addNoteFields(*table, true);
    table->open();
    return table;
}

// Ordered by the row id column instead of by a key, so rows keep their arrival order and several
// may share time stamp, sender and subject. The row id is not among the declared fields.
std::unique_ptr<Table> binTable(Session& session)
{
    auto table = std::make_unique<Table>(session);
    table->setObjectName(QStringLiteral("LoeschenTable"));
    table->setTableName(QStringLiteral("no_loe"));
    table->setRowIdColumn(QStringLiteral("Nr"));
    addNoteFields(*table, true);
    table->open();
    return table;
}

// Fills the current row but neither starts nor ends the change: the caller must have called
// insert() or edit() before, and must call post() after. In any other state the first assignment
// throws.
void setNote(Table& table, const QDateTime& stamp, const QString& sender, const QString& subject,
             const QString& text = {}, bool isPrivate = false)
{
    table.fieldByName(QStringLiteral("Zeitmarke")).setAsDateTime(stamp);
    table.fieldByName(QStringLiteral("Absender")).setAsString(sender);
    table.fieldByName(QStringLiteral("Betref")).setAsString(subject);
    table.fieldByName(QStringLiteral("Notiz")).setAsString(text);
    table.fieldByName(QStringLiteral("Privat")).setAsBoolean(isPrivate);
}

QString subjectOf(const Dataset& dataSet)
{
    return dataSet.fieldByName(QStringLiteral("Betref")).asString();
}

// Only Error and classes derived from it are caught; another exception leaves the helper and fails
// the test. The error type cannot be deduced and must be named by the caller.
template <typename Error, typename Action>
QString errorOf(Action action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    // Returned instead of an empty text, so that a call which unexpectedly succeeds shows up
    // plainly in a failed comparison.
    return QStringLiteral("<no error>");
}

// Reports the first entry of the engine's error list. The result -1 stands both for an action that
// threw nothing and for an engine error without entries, so it must not be used as an expected
// code. Exceptions of other types pass through.
int engineCodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EDBEngineError& e) {
        return e.errors().isEmpty() ? -1 : e.errors().front().errorCode;
    }
    return -1;
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around each data
// row as well as each plain test. A slot named like a test with _data added supplies that test's
// rows, so both names must be changed together.
class TestDataset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void missingRequiredValueWritesNothing_data();
    void missingRequiredValueWritesNothing();
    void wrongStateMessages();
    void duplicateKeyIsKeyViolation();
    void pendingRowBeforeInsertOrFind_data();
    void pendingRowBeforeInsertOrFind();
    void findKeyTakesRegionalText();
    void tableMovesInItsOrder();
    void editAndCancel();
    void noLostUpdate_data();
    void noLostUpdate();
    void deleteMovesToNeighbour();
    void beforeEditCanRefuse();
    void restrictionLimitsEveryOperation();
    void liveQueryDeletesFromTable();
    void unidirectionalQueryStreamsAndCalculates();
    void queryParametersByPosition();
    void transactionScope();
    void modelShowsTableForGrid();
    void aRemovedOrReplacedFileIsNeverWritten_data();
    void aRemovedOrReplacedFileIsNeverWritten();
    void aFileThatBecomesWritableIsWrittenAgain();
    void nulCharactersAreDroppedOnEveryEngine();

private:
    // Declared before the session, because members are destroyed in reverse order and the session
    // must go before the database it belongs to.
    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Session> m_session;
};

void TestDataset::init()
{
    // The default locale is shared by the whole process. It is fixed here because the tests below
    // expect German date texts, such as 01.01.26, whatever the machine is set to.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    m_db = std::make_unique<TestDatabase>();
    m_session = m_db->open();
}

void TestDataset::cleanup()
{
    // Session first, then database. Tests that have already released the session themselves are
    // fine, as resetting an empty pointer does nothing.
    m_session.reset();
    m_db.reset();
}

void TestDataset::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("storedSubject");

    QTest::newRow("plain") << "Einkauf"
                           << "Brot\nMilch"
                           << "Einkauf";
    QTest::newRow("quotes") << R"(O'Neil "quoted")"
                            << "it's \"text\""
                            << R"(O'Neil "quoted")";
    // The quote and bracket would end a value and start a new statement if the text were pasted
    // into the SQL. Here it must come back as plain data.
    QTest::newRow("sql") << "x'); DROP TABLE notiz; --"
                         << "/* not */ -- a comment; DELETE"
                         << "x'); DROP TABLE notiz; --";
    // Besides characters outside Latin-1, the row carries a direction override in the subject, and
    // a tab and a carriage return in the text. None of them may be normalised away.
    QTest::newRow("unicode") << "Grüße 🎉 日本語 \u202Eabc"
                             << "Ünïcödé\ttabs\r\nlines"
                             << "Grüße 🎉 日本語 \u202Eabc";
    // The limit counts UTF-16 units: 60 go in, 50 are kept, and post() raises no error about the
    // length.
    QTest::newRow("60 characters cut to 50")
        << QString(60, QLatin1Char('x')) << "" << QString(50, QLatin1Char('x'));
    QTest::newRow("long text kept whole") << "lang" << QString(300000, QLatin1Char('t')) << "lang";
    // Cut at whole characters: never half of a surrogate pair, nor part of a cluster.
    QTest::newRow("emoji across the cut")
        << QString(49, QLatin1Char('x')) + QStringLiteral("\U0001F600") << ""
        << QString(49, QLatin1Char('x'));
    // 47 units, then two pairs for the thumb and its skin tone, make 51. Dropping just the tone
    // would fit into 49 units but change the character shown, so the whole cluster goes and 47
    // stay.
    QTest::newRow("emoji with a skin tone across the cut")
        << QString(47, QLatin1Char('x')) + QStringLiteral("\U0001F44D\U0001F3FD") << ""
        << QString(47, QLatin1Char('x'));
    // 49 units, the letter a and its combining mark make 51. Cutting at 50 would leave a bare a, a
    // different letter, so both go.
    QTest::newRow("umlaut of two code points across the cut")
        << QString(49, QLatin1Char('x')) + QStringLiteral("a\u0308") << ""
        << QString(49, QLatin1Char('x'));
}

void TestDataset::valuesRoundTrip()
{
    QFETCH(QString, subject);
    QFETCH(QString, text);
    QFETCH(QString, storedSubject);
    // Ten characters over the limit of 150, so the cut of the sender is checked with every row,
    // whatever its subject.
    const QString sender = QString(160, QLatin1Char('s'));
    {
        auto table = notesTable(*m_session);
        table->insert();
        // The extra 700 ms must vanish: the comparison at the end expects exactly Stamp. Without
        // that, a key built from text with whole seconds would not match the stored row.
        setNote(*table, Stamp.addMSecs(700), sender, subject, text, true);
        table->post();
    }
    // Read through a second session, so the values come from the database and not from the buffers
    // of the table that wrote them.
    auto other = m_db->open();
    auto table = notesTable(*other);
    QVERIFY(!table->isEmpty());
    QCOMPARE(subjectOf(*table), storedSubject);
    QCOMPARE(table->fieldByName(QStringLiteral("Absender")).asString(), sender.left(150));
    QCOMPARE(table->fieldByName(QStringLiteral("Notiz")).asString(), text);
    // An empty text and a null one are the same after storing, so the rows with an empty text must
    // report null here.
    QCOMPARE(table->fieldByName(QStringLiteral("Notiz")).isNull(), text.isEmpty());
    QCOMPARE(table->fieldByName(QStringLiteral("Privat")).asBoolean(), true);
    QCOMPARE(table->fieldByName(QStringLiteral("Zeitmarke")).asDateTime(), Stamp);
}

void TestDataset::missingRequiredValueWritesNothing_data()
{
    QTest::addColumn<QString>("missing");
    for (const char* field : {"Zeitmarke", "Absender", "Betref", "Privat"})
        QTest::newRow(field) << QString::fromLatin1(field);
}

void TestDataset::missingRequiredValueWritesNothing()
{
    QFETCH(QString, missing);
    auto table = notesTable(*m_session);
    table->insert();
    setNote(*table, Stamp, QStringLiteral("anna"), QStringLiteral("Betreff"));
    // The row is complete apart from this one field, so the error can only name the field under
    // test.
    table->fieldByName(missing).clear();
    QCOMPARE(errorOf<EDatabaseError>([&] { table->post(); }),
             QStringLiteral("Field '%1' must have a value").arg(missing));
    // A refused post() keeps the row pending, which lets the user supply the value and post again.
    QCOMPARE(table->state(), DatasetState::Insert);
    QCOMPARE(m_db->count(*m_session, QStringLiteral("notiz")), 0);

    // An empty subject is a missing one.
    table->fieldByName(missing).setAsString(QString());
    // Only the two text fields are checked for this. For the time stamp and the boolean the
    // assignment above still runs, but nothing is asserted about a later post().
    if (missing != u"Zeitmarke" && missing != u"Privat")
        QCOMPARE(errorOf<EDatabaseError>([&] { table->post(); }),
                 QStringLiteral("Field '%1' must have a value").arg(missing));
}

void TestDataset::wrongStateMessages()
{
    auto table = notesTable(*m_session);
    // The table has just been opened and is empty, so it is browsing with nothing pending.
    QCOMPARE(errorOf<EDatabaseError>([&] { table->post(); }),
             QStringLiteral("Dataset not in edit or insert mode"));
    QCOMPARE(errorOf<EDatabaseError>([&] {
                 table->fieldByName(QStringLiteral("Betref")).setAsString(QStringLiteral("x"));
             }),
             QStringLiteral("Dataset not in edit or insert mode"));
    QCOMPARE(errorOf<EDatabaseError>([&] { table->remove(); }),
             QStringLiteral("Cannot perform this operation on an empty dataset"));
    table->cancel(); // nothing pending: nothing happens
    table->close();
    QVERIFY(errorOf<EDatabaseError>([&] { table->insert(); }).contains(u"closed dataset"));
}

void TestDataset::duplicateKeyIsKeyViolation()
{
    auto table = notesTable(*m_session);
    table->insert();
    setNote(*table, Stamp, QStringLiteral("anna"), QStringLiteral("Gleich"),
            QStringLiteral("eins"));
    table->post();
    table->insert();
    setNote(*table, Stamp, QStringLiteral("anna"), QStringLiteral("Gleich"),
            QStringLiteral("zwei"));
    // The check is on the whole key of time stamp, sender and subject. The differing note text
    // does not make the row a new one.
    QCOMPARE(engineCodeOf([&] { table->post(); }), EngineErrorCode::KeyViolation);
    QCOMPARE(table->state(), DatasetState::Insert);
    // Needed before moving on: the refused row is still pending and has been changed, so findKey()
    // below would first try to post it again.
    table->cancel();
    QCOMPARE(m_db->count(*m_session, QStringLiteral("notiz")), 1);
    QVERIFY(
        table->findKey({dateTimeToText(Stamp), QStringLiteral("anna"), QStringLiteral("Gleich")}));
    // Still the first text, which shows that the refused insert did not overwrite the stored row.
    QCOMPARE(table->fieldByName(QStringLiteral("Notiz")).asString(), QStringLiteral("eins"));

    // The same subject from another sender, or another second, is another note.
    table->insert();
    setNote(*table, Stamp, QStringLiteral("bert"), QStringLiteral("Gleich"));
    table->post();
    table->insert();
    setNote(*table, Stamp.addSecs(1), QStringLiteral("anna"), QStringLiteral("Gleich"));
    table->post();
    QCOMPARE(m_db->count(*m_session, QStringLiteral("notiz")), 3);
}

void TestDataset::pendingRowBeforeInsertOrFind_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("byFind");
    QTest::newRow("unchanged, insert") << false << false;
    QTest::newRow("unchanged, find") << false << true;
    QTest::newRow("changed, insert") << true << false;
    QTest::newRow("changed, find") << true << true;
}

// Starting an insert or a search settles the pending row first. If a field was set, the row is
// posted; if not, it is dropped without an error, even though its required fields are empty.
void TestDataset::pendingRowBeforeInsertOrFind()
{
    QFETCH(bool, changed);
    QFETCH(bool, byFind);
    m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp, QStringLiteral("anna"),
                  QStringLiteral("Alt"), QStringLiteral("alt"), false);
    auto table = notesTable(*m_session);

    table->insert();
    if (changed)
        setNote(*table, Stamp.addSecs(5), QStringLiteral("anna"), QStringLiteral("Neu"));
    if (byFind)
        QVERIFY(
            table->findKey({dateTimeToText(Stamp), QStringLiteral("anna"), QStringLiteral("Alt")}));
    else
        table->insert();
    // One note was there beforehand. The changed row adds a second, while the untouched one leaves
    // the count at 1.
    QCOMPARE(m_db->count(*m_session, QStringLiteral("notiz")), changed ? 2 : 1);
    // After the insert branch a second blank row is pending and is dropped here. After the find
    // branch nothing is pending, and the call does nothing.
    table->cancel();

    // A changed pending edit is written before the next find, an unchanged one dropped.
    QVERIFY(table->findKey({dateTimeToText(Stamp), QStringLiteral("anna"), QStringLiteral("Alt")}));
    table->edit();
    if (changed)
        table->fieldByName(QStringLiteral("Notiz")).setAsString(QStringLiteral("geändert"));
    // Searches for the row being edited, so the cursor does not move away. What is tested is that
    // the edit is settled first and the table is back in browse state.
    QVERIFY(table->findKey({dateTimeToText(Stamp), QStringLiteral("anna"), QStringLiteral("Alt")}));
    QCOMPARE(table->state(), DatasetState::Browse);
    QCOMPARE(table->fieldByName(QStringLiteral("Notiz")).asString(),
             changed ? QStringLiteral("geändert") : QStringLiteral("alt"));
}

void TestDataset::findKeyTakesRegionalText()
{
    // Midnight, because a key text without a time part has to find exactly this moment: 01.01.26
    // is read as 2026-01-01 00:00:00.
    const QDateTime midnight(QDate(2026, 1, 1), QTime(0, 0));
    m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp, QStringLiteral("anna"),
                  QStringLiteral("A"), {}, false);
    m_db->addNote(*m_session, QStringLiteral("notiz"), midnight, QStringLiteral("bert"),
                  QStringLiteral("B"), {}, false);
    auto table = notesTable(*m_session);
    QVERIFY(
        table->findKey({QStringLiteral("01.01.26"), QStringLiteral("bert"), QStringLiteral("B")}));
    QCOMPARE(subjectOf(*table), QStringLiteral("B"));
    QVERIFY(table->findKey(
        {QStringLiteral("15.12.26 13:05:09"), QStringLiteral("anna"), QStringLiteral("A")}));
    QCOMPARE(subjectOf(*table), QStringLiteral("A"));
    // Not found: the table stays where it was.
    QVERIFY(!table->findKey(
        {QStringLiteral("15.12.26 13:05:10"), QStringLiteral("anna"), QStringLiteral("A")}));
    QCOMPARE(subjectOf(*table), QStringLiteral("A"));
    // Text that is no date is an error and not merely a failed search, so callers must expect an
    // exception as well as false.
    QVERIFY_THROWS_EXCEPTION(
        Exception,
        table->findKey({QStringLiteral("gestern"), QStringLiteral("anna"), QStringLiteral("A")}));
}

void TestDataset::tableMovesInItsOrder()
{
    // Key order: time stamp first.
    m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp.addSecs(2), QStringLiteral("a"),
                  QStringLiteral("drei"), {}, false);
    m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp, QStringLiteral("b"),
                  QStringLiteral("eins"), {}, false);
    m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp.addSecs(1), QStringLiteral("c"),
                  QStringLiteral("zwei"), {}, false);
    auto table = notesTable(*m_session);
    QStringList seen;
    for (table->first(); !table->eof(); table->next())
        seen << subjectOf(*table);
    QCOMPARE(seen,
             (QStringList{QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")}));
    QCOMPARE(subjectOf(*table), QStringLiteral("drei")); // at the end it stays on the last row

    // The bin keeps arrival order.
    auto bin = binTable(*m_session);
    QVERIFY(bin->eof() && bin->isEmpty());
    // Sorting by subject would give a, m, z, so the expected z, a, m can only come from the order
    // of arrival.
    for (const char* subject : {"z", "a", "m"}) {
        bin->insert();
        setNote(*bin, Stamp, QStringLiteral("x"), QString::fromLatin1(subject));
        bin->post();
        // After post() the table stands on the row just written.
        QCOMPARE(subjectOf(*bin), QString::fromLatin1(subject));
    }
    seen.clear();
    for (bin->first(); !bin->eof(); bin->next())
        seen << subjectOf(*bin);
    QCOMPARE(seen, (QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m")}));
    QCOMPARE(bin->recordCount(), 3);
}

void TestDataset::editAndCancel()
{
    m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp, QStringLiteral("anna"),
                  QStringLiteral("Alt"), QStringLiteral("alt"), false);
    auto table = notesTable(*m_session);
    table->edit();
    table->fieldByName(QStringLiteral("Notiz")).setAsString(QStringLiteral("verworfen"));
    QCOMPARE(table->fieldByName(QStringLiteral("Notiz")).asString(), QStringLiteral("verworfen"));
    table->cancel();
    QCOMPARE(table->fieldByName(QStringLiteral("Notiz")).asString(), QStringLiteral("alt"));

    table->edit();
    // Betref is part of the key. The row has to be found under its old key for the update, and the
    // table must then follow it to the new one.
    table->fieldByName(QStringLiteral("Betref")).setAsString(QStringLiteral("Umbenannt"));
    table->post();
    QCOMPARE(subjectOf(*table), QStringLiteral("Umbenannt"));
    auto again = notesTable(*m_db->open());
    QCOMPARE(subjectOf(*again), QStringLiteral("Umbenannt"));
    QCOMPARE(again->fieldByName(QStringLiteral("Notiz")).asString(), QStringLiteral("alt"));
}

void TestDataset::noLostUpdate_data()
{
    QTest::addColumn<QString>("otherAction");
    QTest::newRow("changed by another session") << "change";
    QTest::newRow("deleted by another session") << "delete";
    QTest::newRow("changed by another program") << "foreign";
}

// The edit begins while the stored text is still "erste". The row then changes or disappears
// behind its back, and post() must refuse instead of overwriting the other value or bringing back
// a deleted row.
void TestDataset::noLostUpdate()
{
    QFETCH(QString, otherAction);
    m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp, QStringLiteral("anna"),
                  QStringLiteral("Notiz"), QStringLiteral("erste"), false);
    auto mine = notesTable(*m_session);
    mine->edit();
    mine->fieldByName(QStringLiteral("Notiz")).setAsString(QStringLiteral("meine"));

    auto otherSession = m_db->open();
    if (otherAction == u"foreign") {
        // Goes past the Table class, so the conflict has to be noticed from the database itself
        // and not from any help by the other writer.
        m_db->runForeignSql(QStringLiteral(R"(UPDATE notiz SET "Notiz" = 'fremde')"));
    } else {
        auto theirs = notesTable(*otherSession);
        if (otherAction == u"delete") {
            theirs->remove();
        } else {
            theirs->edit();
            theirs->fieldByName(QStringLiteral("Notiz")).setAsString(QStringLiteral("fremde"));
            theirs->post();
        }
    }

    QCOMPARE(engineCodeOf([&] { mine->post(); }), EngineErrorCode::RecordChanged);
    // Posting a second time must fail in the same way. It also shows that the edit is still
    // pending, since otherwise the message would be the one about edit or insert mode.
    QCOMPARE(errorOf<EDatabaseError>([&] { mine->post(); }),
             QStringLiteral("Record changed or deleted by another user"));
    mine->cancel();
    auto check = notesTable(*otherSession);
    if (otherAction == u"delete") {
        QVERIFY(check->isEmpty());
    } else {
        QCOMPARE(check->fieldByName(QStringLiteral("Notiz")).asString(), QStringLiteral("fremde"));
        // Editing again starts from what is stored now, and then goes through.
        mine->refresh();
        mine->edit();
        mine->fieldByName(QStringLiteral("Notiz")).setAsString(QStringLiteral("meine"));
        mine->post();
    }
}

// After a removal the table stands on the following row, or on the previous one if the last row
// went. From b in a, b, c it moves to c, then back to a, and then the table is empty.
void TestDataset::deleteMovesToNeighbour()
{
    auto bin = binTable(*m_session);
    for (const char* subject : {"a", "b", "c"}) {
        bin->insert();
        setNote(*bin, Stamp, QStringLiteral("x"), QString::fromLatin1(subject));
        bin->post();
    }
    bin->first();
    bin->next(); // b
    bin->remove();
    QCOMPARE(subjectOf(*bin), QStringLiteral("c"));
    bin->remove();
    QCOMPARE(subjectOf(*bin), QStringLiteral("a"));
    bin->remove();
    QVERIFY(bin->isEmpty());
    QVERIFY(bin->eof());
    QCOMPARE(errorOf<EDatabaseError>([&] { bin->remove(); }),
             QStringLiteral("Cannot perform this operation on an empty dataset"));

    // A pending new row is discarded, not a stored one removed.
    bin->insert();
    setNote(*bin, Stamp, QStringLiteral("x"), QStringLiteral("neu"));
    bin->post();
    bin->insert();
    // With an insert pending, remove() acts like cancel(): the one stored row is still there
    // afterwards.
    bin->remove();
    QCOMPARE(bin->state(), DatasetState::Browse);
    QCOMPARE(bin->recordCount(), 1);
}

void TestDataset::beforeEditCanRefuse()
{
    auto bin = binTable(*m_session);
    bin->insert();
    setNote(*bin, Stamp, QStringLiteral("x"), QStringLiteral("fest"));
    bin->post();
    // Installed after the first row is posted. An exception from the hook leaves edit() before the
    // state changes, so the row stays in browse state with its values untouched.
    bin->beforeEdit = [](Dataset&) { throw EProgrammError(QStringLiteral("nein")); };
    QCOMPARE(errorOf<Exception>([&] { bin->edit(); }), QStringLiteral("nein"));
    QCOMPARE(bin->state(), DatasetState::Browse);
    QCOMPARE(subjectOf(*bin), QStringLiteral("fest"));
    // Inserting and deleting are not edits.
    bin->insert();
    setNote(*bin, Stamp, QStringLiteral("x"), QStringLiteral("zweite"));
    bin->post();
    // Removes "zweite", the row just posted, without calling the hook.
    bin->remove();
    QCOMPARE(bin->recordCount(), 1);
}

void TestDataset::restrictionLimitsEveryOperation()
{
    m_db->addNote(*m_session, QStringLiteral("no_loe"), Stamp, QStringLiteral("anna"),
                  QStringLiteral("fremd privat"), {}, true);
    m_db->addNote(*m_session, QStringLiteral("no_loe"), Stamp, QStringLiteral("bert"),
                  QStringLiteral("eigen privat"), {}, true);
    m_db->addNote(*m_session, QStringLiteral("no_loe"), Stamp, QStringLiteral("anna"),
                  QStringLiteral("öffentlich"), {}, false);
    Table bin(*m_session);
    bin.setTableName(QStringLiteral("no_loe"));
    bin.setRowIdColumn(QStringLiteral("Nr"));
    // For bert the filter hides one row of the three: the private one from anna. It is set before
    // open(), along with the value for its placeholder.
    bin.setRestriction(QStringLiteral(R"("Privat" = FALSE OR "Absender" = ?)"),
                       {QStringLiteral("bert")});
    addNoteFields(bin, true);
    bin.open();
    QStringList seen;
    for (; !bin.eof(); bin.next())
        seen << subjectOf(bin);
    QCOMPARE(seen, (QStringList{QStringLiteral("eigen privat"), QStringLiteral("öffentlich")}));
    QCOMPARE(bin.recordCount(), 2);
    bin.remove();
    bin.remove();
    QVERIFY(bin.isEmpty());
    // The table is empty as seen through the filter, yet one row is left. Removing must never
    // reach a row the filter hides, and this count ignores the filter.
    QCOMPARE(m_db->count(*m_session, QStringLiteral("no_loe")), 1);
}

void TestDataset::liveQueryDeletesFromTable()
{
    m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp, QStringLiteral("anna"),
                  QStringLiteral("Gleich"), QStringLiteral("von anna"), false);
    m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp, QStringLiteral("bert"),
                  QStringLiteral("Gleich"), QStringLiteral("von bert"), false);
    Query query(*m_session);
    query.setSql(QStringLiteral(
        R"(SELECT "Zeitmarke", "Absender", "Betref", "Notiz", "Privat" FROM notiz WHERE "Betref" = ? AND "Zeitmarke" = ? ORDER BY "Absender")"));
    // Parameters are declared in the order of the question marks: the subject first, then the time
    // stamp.
    query.addParam(FieldType::String);
    query.addParam(FieldType::DateTime);
    // Names the table that remove() deletes from. It does not make the query editable, as edit()
    // is still refused below.
    query.setLiveTable(QStringLiteral("notiz"));
    addNoteFields(query, false);
    query.prepare();
    query.param(0).setAsString(QStringLiteral("Gleich"));
    query.param(1).setAsDateTime(Stamp);
    query.open();
    QCOMPARE(query.fieldByName(QStringLiteral("Notiz")).asString(), QStringLiteral("von anna"));
    QCOMPARE(errorOf<EDatabaseError>([&] { query.edit(); }),
             QStringLiteral("Cannot modify a read-only dataset"));
    // The two rows differ only in sender and text, so the delete has to pick out the exact row and
    // leave bert's alone.
    query.remove();
    QCOMPARE(query.fieldByName(QStringLiteral("Notiz")).asString(), QStringLiteral("von bert"));
    QCOMPARE(m_db->count(*m_session, QStringLiteral("notiz")), 1);

    // A row changed since it was read is not deleted.
    m_db->runForeignSql(QStringLiteral(R"(UPDATE notiz SET "Notiz" = 'neu')"));
    QCOMPARE(engineCodeOf([&] { query.remove(); }), EngineErrorCode::RecordChanged);
    QCOMPARE(m_db->count(*m_session, QStringLiteral("notiz")), 1);
}

void TestDataset::unidirectionalQueryStreamsAndCalculates()
{
    for (int i = 0; i < 5; ++i)
        m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp.addSecs(i), QStringLiteral("a"),
                      QStringLiteral("n%1").arg(i), QStringLiteral("text"), i % 2);
    Query query(*m_session);
    query.setSql(QStringLiteral(R"(SELECT "Betref", "Privat" FROM notiz ORDER BY "Betref")"));
    query.setUnidirectional(true);
    // The returned references are kept and used across further addField() calls and across closing
    // and opening, so a Field must stay at its address.
    Field& betref = query.addField({QStringLiteral("Betref"), FieldType::String, 50});
    Field& privat = query.addField({QStringLiteral("Privat"), FieldType::Boolean});
    // The last flag marks the field as calculated: it is not looked up in the result. Its size of
    // 4 applies too, so "Privat" becomes "Priv" and "Offen" becomes "Offe".
    Field& typ = query.addField({QStringLiteral("Typ"), FieldType::String, 4, false, true});
    int calculations = 0;
    // Assigning to a calculated field is allowed in here, although the query is neither in edit
    // nor in insert state.
    query.onCalcFields = [&](Dataset&) {
        ++calculations;
        typ.setAsString(privat.asBoolean() ? QStringLiteral("Privat") : QStringLiteral("Offen"));
    };
    for (int round = 0; round < 2; ++round) {
        // Cleared before opening, so that the first row is counted too. Five rows must give
        // exactly five calls, with none for the end of the data, and the second round checks that
        // reopening behaves alike.
        calculations = 0;
        query.close();
        query.open();
        QStringList seen;
        for (; !query.eof(); query.next())
            seen << betref.asString() + u':' + typ.asString();
        QCOMPARE(seen, (QStringList{u"n0:Offe"_s, u"n1:Priv"_s, u"n2:Offe"_s, u"n3:Priv"_s,
                                    u"n4:Offe"_s}));
        QCOMPARE(calculations, 5);
    }
    // A stream starts again from its first row only by running again.
    query.first();
    QCOMPARE(betref.asString(), u"n0"_s);
    // A missing field is named.
    query.close();
    // Neither selected by the SQL nor marked as calculated, so open() has to fail and say which
    // field it is.
    query.addField({QStringLiteral("Fehlt"), FieldType::String, 5});
    QVERIFY(errorOf<EDatabaseError>([&] { query.open(); }).contains(u"Field 'Fehlt' not found"));
}

void TestDataset::queryParametersByPosition()
{
    m_db->addNote(*m_session, QStringLiteral("notiz"), Stamp, QStringLiteral("anna"),
                  QStringLiteral("x"), {}, false);
    Query query(*m_session);
    query.setObjectName(QStringLiteral("Q"));
    query.setSql(
        QStringLiteral(R"(SELECT "Betref" FROM notiz WHERE "Absender" = ? AND "Zeitmarke" = ?)"));
    query.addParam(FieldType::String);
    query.addParam(FieldType::DateTime);
    query.addField({QStringLiteral("Betref"), FieldType::String, 50});
    query.prepare();
    QVERIFY(query.prepared());
    // Placeholders of the stored definitions find nothing.
    query.open();
    QVERIFY(query.isEmpty() && query.eof());
    query.close();
    // New values are set while the query is closed and take effect at the next open(), without
    // preparing again.
    query.param(0).setAsString(QStringLiteral("anna"));
    query.param(1).setAsDateTime(Stamp);
    query.open();
    QCOMPARE(query.fieldByName(QStringLiteral("Betref")).asString(), QStringLiteral("x"));
    // Two parameters are declared, so 0 and 1 are valid, and the next index must throw.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.param(2));
}

void TestDataset::transactionScope()
{
    auto table = notesTable(*m_session);
    {
        Session::Transaction transaction(*m_session);
        table->insert();
        setNote(*table, Stamp, QStringLiteral("a"), QStringLiteral("eins"));
        table->post();
        {
            // A nested scope takes part in the outer transaction. Its commit() makes nothing
            // permanent by itself, so both rows vanish when the outer scope ends without a commit.
            Session::Transaction inner(*m_session); // joins
            table->insert();
            setNote(*table, Stamp, QStringLiteral("a"), QStringLiteral("zwei"));
            table->post();
            inner.commit();
        }
        // left without commit: both go
    }
    QCOMPARE(m_db->count(*m_session, QStringLiteral("notiz")), 0);
    try {
        Session::Transaction transaction(*m_session);
        table->insert();
        setNote(*table, Stamp, QStringLiteral("a"), QStringLiteral("eins"));
        table->post();
        table->insert();
        setNote(*table, Stamp, QStringLiteral("a"), QStringLiteral("eins"));
        // The exception skips commit(), and leaving the scope rolls back the first row as well,
        // which had been posted without trouble.
        table->post(); // key violation
        transaction.commit();
        QFAIL("no key violation");
    } catch (const EDBEngineError&) {
    }
    // The rolled back row is still pending in the table. Without this, the next insert() would
    // post it first, and the final count would be 2 instead of 1.
    table->cancel();
    QCOMPARE(m_db->count(*m_session, QStringLiteral("notiz")), 0);
    {
        Session::Transaction transaction(*m_session);
        table->insert();
        setNote(*table, Stamp, QStringLiteral("a"), QStringLiteral("bleibt"));
        table->post();
        transaction.commit();
    }
    // Counted through a new session, which can see only what was really committed.
    QCOMPARE(m_db->count(*m_db->open(), QStringLiteral("notiz")), 1);
}

void TestDataset::modelShowsTableForGrid()
{
    Application application;
    // Collects the messages that would otherwise be shown to the user, so the refusal below can be
    // checked without a window.
    test::RecordMessages boxes(application);
    auto bin = binTable(*m_session);
    bin->beforeEdit = [](Dataset&) {
        throw EProgrammError(QStringLiteral("Man darf diese Datensatz nicht verändern..."));
    };
    bin->insert();
    setNote(*bin, Stamp, QStringLiteral("anna"), QStringLiteral("eins"), QStringLiteral("text"),
            true);
    bin->post();
    bin->insert();
    setNote(*bin, Stamp.addSecs(1), QStringLiteral("bert"), QStringLiteral("zwei"));
    bin->post();

    DataSource source(bin.get());
    DatasetTableModel model(source);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Zeitmarke"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Notiz"));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("15.12.26 13:05:09"));
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("(MEMO)"));
    // The model shows a marker in place of the memo text: capitals if there is text, as in row 0,
    // and small letters if it is empty, as in row 1.
    QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("(memo)"));
    QCOMPARE(model.data(model.index(0, 4)).toString(), QStringLiteral("True"));
    // The model follows the dataset, which stands on the row posted last. Moving in the other
    // direction, setCurrentRow() moves the dataset too.
    QCOMPARE(model.currentRow(), 1);
    QVERIFY(model.setCurrentRow(0));
    QCOMPARE(subjectOf(*bin), QStringLiteral("eins"));

    // Typing into a stored row is refused through the exception handler.
    QVERIFY(!model.setData(model.index(0, 2), QStringLiteral("anders")));
    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(boxes->shown[0].text, QStringLiteral("Man darf diese Datensatz nicht verändern..."));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("eins"));

    // A new row shows at the end while pending.
    bin->insert();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.currentRow(), 2);
    bin->cancel();
    QCOMPARE(model.rowCount(), 2);
}

void TestDataset::aRemovedOrReplacedFileIsNeverWritten_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("removed") << false;
    QTest::newRow("replaced") << true;
}

void TestDataset::aRemovedOrReplacedFileIsNeverWritten()
{
    QFETCH(bool, replaced);
    if (TestDatabase::isPostgres())
        QSKIP("a file: SQLite only");
    const QString path = m_db->location().path;
    auto table = notesTable(*m_session);
    table->insert();
    setNote(*table, Stamp, u"anna"_s, u"Vorher"_s);
    table->post();
    if (replaced) {
        // Somebody puts another database (a backup, say) in its place.
        DatabaseLocation other = m_db->location();
        other.path = QFileInfo(path).dir().filePath(u"Backup.db"_s);
        // The temporary session creates the second database and is gone at the end of the
        // statement, so the file is closed before it is moved.
        Session(other).execSql(u"PRAGMA user_version"_s);
        // The C function replaces an existing target, which QFile::rename() refuses to do. Both
        // files are in the same directory, so the path changes from one file to the other in a
        // single step.
        QVERIFY(::rename(QFile::encodeName(other.path).constData(),
                         QFile::encodeName(path).constData()) == 0);
    } else {
        QVERIFY(QFile::remove(path));
    }
    table->insert();
    setNote(*table, Stamp, u"anna"_s, u"Danach"_s);
    // The session still holds the old file open, so a write could seem to succeed and be lost. The
    // post must fail instead, and name both the path and what happened to it.
    const QString message = errorOf<EDBEngineError>([&] { table->post(); });
    QVERIFY2(message.contains(replaced ? u"was replaced"_s : u"was removed"_s),
             qPrintable(message));
    QVERIFY2(message.contains(path), qPrintable(message));
    table->cancel();
    // Nor later: the new file shares its path with side files of the old one.
    table->insert();
    setNote(*table, Stamp, u"anna"_s, u"Später"_s);
    QCOMPARE(errorOf<EDBEngineError>([&] { table->post(); }), message);
    table->cancel();
    if (replaced) {
        // The table uses the session, so it has to go first. The old file is let go before the
        // path is opened afresh.
        table.reset();
        m_session.reset();
        auto fresh = m_db->open();
        // Leaves open whether "Vorher" is in the new file, but neither of the two refused notes
        // may be.
        QCOMPARE(
            TestDatabase::rawSql(*fresh, uR"(SELECT * FROM notiz WHERE "Betref" <> 'Vorher')"_s),
            0);
        return;
    }
    // A program that starts while this one still holds the removed file makes no new,
    // empty database beside it.
    QVERIFY(QFile::exists(path + u"-wal"_s));
    QVERIFY(errorOf<EDatabaseError>([&] { m_db->open(); }).contains(u"was removed"_s));
    QVERIFY(!QFile::exists(path));
}

void TestDataset::aFileThatBecomesWritableIsWrittenAgain()
{
    if (TestDatabase::isPostgres())
        QSKIP("a file: SQLite only");
    const QString path = m_db->location().path;
    m_session.reset(); // the file exists now
    // As root, the checks of file modes are made for another user.
    const bool root = ::geteuid() == 0;
    if (root) {
        // The directory changes owner along with the file, because SQLite creates its side files
        // there.
        QVERIFY(::chown(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 65534,
                        65534) == 0);
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        ::setfsuid(65534);
    }
    // Set up right after the switch, since a failing check returns from the test at once and later
    // tests would otherwise run with the wrong identity.
    const auto asRoot = qScopeGuard([root] {
        if (root)
            ::setfsuid(0);
    });
    // Done before the session opens, so the file is read-only from that session's start.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    m_session = m_db->open();
    auto table = notesTable(*m_session);
    table->insert();
    setNote(*table, Stamp, u"anna"_s, u"Gesperrt"_s);
    QCOMPARE(engineCodeOf([&] { table->post(); }), EngineErrorCode::ReadOnly);
    // Drops the refused note. Left pending, it would be posted by the next insert(), and the count
    // at the end would be 2.
    table->cancel();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther);
    // The same session and table go on: once the mode allows writing, nothing has to be reopened.
    table->insert();
    setNote(*table, Stamp, u"anna"_s, u"Wieder frei"_s);
    table->post();
    QCOMPARE(TestDatabase::count(*m_session, u"notiz"_s), 1);
}

void TestDataset::nulCharactersAreDroppedOnEveryEngine()
{
    // Pasted from a binary file: PostgreSQL cannot store a NUL in a text at all.
    auto table = notesTable(*m_session);
    table->insert();
    // These literals carry their length, so the text does not end at the first NUL. The escape
    // takes exactly four digits, so the b after it remains a letter.
    setNote(*table, Stamp, u"anna"_s, u"Mit\u0000Null"_s, u"a\u0000b\u0000"_s);
    table->post();
    auto other = m_db->open();
    auto stored = notesTable(*other);
    // Only the NUL itself is dropped; what follows it is kept, and one at the end goes as well.
    QCOMPARE(subjectOf(*stored), u"MitNull"_s);
    QCOMPARE(stored->fieldByName(u"Notiz"_s).asString(), u"ab"_s);
}

// Supplies a main() that runs on a QCoreApplication, so no display is needed. The moc output has
// to be included after it because the test class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"

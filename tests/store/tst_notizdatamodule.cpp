/*
 * Exercises the note store through a TNotizDataModule on a database of its own for each test.
 * init() fills it with five public and private notes of anna and bert, and the tests then read
 * them through the module's queries, write through SpeichernTable and use LoeschenTable as the
 * bin. Notes travel between these with moveNote, which takes the row its source stands on, so a
 * test positions the source first. A second session on the same database plays the part of another
 * program where a test needs one. Row counts checked at the end of a test build on the five notes
 * of init().
 */
#include "DatasetTableModel.h"
#include "Errors.h"
#include "NoteMove.h"
#include "NotizDataModule.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QTest>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TestDatabase;

namespace {

// Base of all the time stamps: init() uses seconds 0 to 4 after it, and the inserting tests use
// second 100, so their notes cannot share a key with those of init().
const QDateTime Stamp(QDate(2026, 12, 15), QTime(9, 30));

// Closes the query before setting the user, then walks it to the end and returns each row as
// "Typ:Betref", such as "Privat:Birne". The order of the rows is kept, so comparing the list
// checks the sorting as well. The query is left open at its end.
QStringList topicsFor(TNotizDataModule& module, const QString& user)
{
    module.TopicsQuery.close();
    module.TopicsQuery.param(0).setAsString(user);
    module.TopicsQuery.open();
    QStringList rows;
    for (; !module.TopicsQuery.eof(); module.TopicsQuery.next())
        rows << module.TopicsQueryTyp.asString() + u':' + module.TopicsQueryBetref.asString();
    return rows;
}

// Returns the message of the expected exception type. An exception of an unrelated type passes
// through and fails the test, and an action that throws nothing yields a text that matches no
// expected message.
template <typename Error>
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return u"<no error>"_s;
}

} // namespace

// QtTest calls init() and cleanup() around every test function and every data row, so no test sees
// what another has written.
class TestNotizDataModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void createdWithTablesOpenAndQueriesClosed();
    void topicsShowWhatTheUserMaySee_data();
    void topicsShowWhatTheUserMaySee();
    void topicsReadNoNoteText();
    void notizQueryFindsTheNoteOfItsWholeKey();
    void speichernTableCutsAndRefuses();
    void binIsLimitedToVisibleRowsAndRefusesEdits();
    void binListsNoTextsAndRestoresThemWhole();
    void aMoveIsShownOnceItIsStored();
    void aNoteHoldsAtMostOneMegabyte();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Session> m_session;
};

// The subjects are added in the reverse of the order the topics test expects: Zebra before Apfel,
// and anna's Mein Geheimnis before her Birne. Rows handed back in the order of insertion would
// therefore fail there.
void TestNotizDataModule::init()
{
    QLocale::setDefault(QLocale(u"de_DE"_s));
    m_db = std::make_unique<TestDatabase>();
    m_session = m_db->open();
    const auto add = [&](int second, const char* sender, const char* subject, bool isPrivate) {
        m_db->addNote(*m_session, u"notiz"_s, Stamp.addSecs(second), QString::fromUtf8(sender),
                      QString::fromUtf8(subject), u"Text von "_s + QString::fromUtf8(sender),
                      isPrivate);
    };
    add(0, "anna", "Zebra", false);
    add(1, "bert", "Apfel", false);
    add(2, "anna", "Mein Geheimnis", true);
    add(3, "bert", "Bert privat", true);
    add(4, "anna", "Birne", true);
}

// The session goes before the database it was opened from. This also runs after a failed test, so
// the next one starts clean.
void TestNotizDataModule::cleanup()
{
    m_session.reset();
    m_db.reset();
}

// The global pointer NotizDataModule follows the life of the module: null before, set by
// construction, null again after destruction. The inner block exists to end that life before the
// last check.
void TestNotizDataModule::createdWithTablesOpenAndQueriesClosed()
{
    QCOMPARE(NotizDataModule, nullptr);
    {
        TNotizDataModule module(m_session, u"anna"_s);
        QCOMPARE(NotizDataModule, &module);
        QCOMPARE(module.LoeschenTable.state(), DatasetState::Browse);
        QCOMPARE(module.SpeichernTable.state(), DatasetState::Browse);
        QCOMPARE(module.TopicsQuery.state(), DatasetState::Inactive);
        QCOMPARE(module.NotizQuery.state(), DatasetState::Inactive);
        QCOMPARE(module.LoeschenDataSource.dataSet(), &module.LoeschenTable);
        QCOMPARE(module.TopicsQueryTyp.size(), 10);
        QVERIFY(module.TopicsQueryTyp.calculated());
    }
    QCOMPARE(NotizDataModule, nullptr);
}

// Public notes come first for everyone, then the user's own private ones, each group sorted by
// subject. A user without notes still gets the public group.
void TestNotizDataModule::topicsShowWhatTheUserMaySee_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("anna: public, then her private ones")
        << "anna"
        << QStringList{u"Offentlich:Apfel"_s, u"Offentlich:Zebra"_s, u"Privat:Birne"_s,
                       u"Privat:Mein Geheimnis"_s};
    QTest::newRow("bert") << "bert"
                          << QStringList{u"Offentlich:Apfel"_s, u"Offentlich:Zebra"_s,
                                         u"Privat:Bert privat"_s};
    QTest::newRow("someone without notes")
        << "carla" << QStringList{u"Offentlich:Apfel"_s, u"Offentlich:Zebra"_s};
}

void TestNotizDataModule::topicsShowWhatTheUserMaySee()
{
    QFETCH(QString, user);
    QFETCH(QStringList, rows);
    TNotizDataModule module(m_session, user);
    // Both queries are prepared before either is opened, so the topics are read while the other
    // statement stands prepared beside them.
    module.NotizQuery.prepare();
    module.TopicsQuery.prepare();
    QCOMPARE(topicsFor(module, user), rows);
    // Prepared once, opened again with a new value.
    QCOMPARE(topicsFor(module, u"nobody"_s),
             (QStringList{u"Offentlich:Apfel"_s, u"Offentlich:Zebra"_s}));
    // Going back to the first user shows that the rows follow the parameter each time and nothing
    // is left over from "nobody".
    QCOMPARE(topicsFor(module, user), rows);
    // The longer of the two labels has ten characters, exactly the size of the calculated field,
    // so it fits without being cut.
    QCOMPARE(u"Offentlich"_s.size(), module.TopicsQueryTyp.size());
}

void TestNotizDataModule::topicsReadNoNoteText()
{
    TNotizDataModule module(m_session, u"anna"_s);
    QVERIFY(!module.TopicsQuery.findField(u"Notiz"_s));
    QVERIFY(!module.TopicsQuery.sql().contains(u"\"Notiz\""));
    // A star would fetch the text without naming its column, so the check for the name alone would
    // not be enough.
    QVERIFY(!module.TopicsQuery.sql().contains(u"*"));
}

void TestNotizDataModule::notizQueryFindsTheNoteOfItsWholeKey()
{
    // Two notes of one subject and one second, by two senders: each is found by its own
    // key, never the other.
    m_db->addNote(*m_session, u"notiz"_s, Stamp, u"carla"_s, u"Zebra"_s, u"Carlas Zebra"_s, false);
    TNotizDataModule module(m_session, u"anna"_s);
    module.NotizQuery.prepare();
    for (const QString& sender : {u"anna"_s, u"carla"_s}) {
        // The query has to be closed before it takes new values. The parameters go by position:
        // subject, time stamp, sender.
        module.NotizQuery.close();
        module.NotizQuery.param(0).setAsString(u"Zebra"_s);
        module.NotizQuery.param(1).setAsDateTime(Stamp);
        module.NotizQuery.param(2).setAsString(sender);
        module.NotizQuery.open();
        QStringList senders;
        for (; !module.NotizQuery.eof(); module.NotizQuery.next())
            senders << module.NotizQueryAbsender.asString();
        // Comparing the whole list rather than the first row also rules out a second match.
        QCOMPARE(senders, QStringList{sender});
    }

    // The time stamp must match to the second.
    module.NotizQuery.close();
    // Subject and sender are not set again after the loop's last round (Zebra, carla); only the
    // time moves, by one second.
    module.NotizQuery.param(1).setAsDateTime(Stamp.addSecs(1));
    module.NotizQuery.open();
    QVERIFY(module.NotizQuery.isEmpty());
    // With no current row the field reads as an empty string instead of failing.
    QCOMPARE(module.NotizQueryNotiz.asString(), QString());
}

void TestNotizDataModule::speichernTableCutsAndRefuses()
{
    TNotizDataModule module(m_session, u"anna"_s);
    Table& table = module.SpeichernTable;
    // The time stamp is the same in every call, so sender and subject alone decide whether two of
    // these notes share a key.
    const auto insert = [&](const QString& sender, const QString& subject) {
        table.insert();
        module.SpeichernTableAbsender.setAsString(sender);
        module.SpeichernTableZeitmarke.setAsDateTime(Stamp.addSecs(100));
        module.SpeichernTablePrivat.setAsBoolean(false);
        module.SpeichernTableBetref.setAsString(subject);
        module.SpeichernTableNotiz.setAsString(u"x"_s);
        table.post();
    };
    // Overlong values are shortened without an error: 160 characters of sender become 150, and 60
    // of subject become 50.
    insert(QString(160, u'a'), QString(60, u'b'));
    QCOMPARE(module.SpeichernTableAbsender.asString(), QString(150, u'a'));
    QCOMPARE(module.SpeichernTableBetref.asString(), QString(50, u'b'));

    QCOMPARE(errorOf<EDatabaseError>([&] { insert(u"anna"_s, QString()); }),
             u"Field 'Betref' must have a value"_s);
    // The refused post leaves the insertion pending; it has to be given up before the next one
    // starts.
    table.cancel();
    try {
        // These are exactly the values the first note was cut to, at the same time stamp, so the
        // key exists already.
        insert(QString(150, u'a'), QString(50, u'b'));
        QFAIL("no key violation");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.errors().front().errorCode, EngineErrorCode::KeyViolation);
    }
    table.cancel();
    // Five notes from init() and the one that was cut; neither refused note was stored.
    QCOMPARE(m_db->count(*m_session, u"notiz"_s), 6);
}

void TestNotizDataModule::binIsLimitedToVisibleRowsAndRefusesEdits()
{
    m_db->addNote(*m_session, u"no_loe"_s, Stamp, u"bert"_s, u"Berts Geheimnis"_s, {}, true);
    m_db->addNote(*m_session, u"no_loe"_s, Stamp, u"bert"_s, u"Gelöscht"_s, u"weg"_s, false);
    TNotizDataModule module(m_session, u"anna"_s);
    Table& bin = module.LoeschenTable;
    // Of the two rows just added, anna sees only the public one; bert's private row is not even
    // counted.
    QCOMPARE(bin.recordCount(), 1);
    QCOMPARE(module.LoeschenTableBetref.asString(), u"Gelöscht"_s);

    QCOMPARE(errorOf<EProgrammError>([&] { bin.edit(); }),
             u"Man darf diese Datensatz nicht verändern..."_s);
    QCOMPARE(bin.state(), DatasetState::Browse);
    QCOMPARE(module.LoeschenTableBetref.asString(), u"Gelöscht"_s);

    // Inserting and removing are not refused.
    bin.insert();
    module.LoeschenTableZeitmarke.setAsDateTime(Stamp);
    module.LoeschenTableAbsender.setAsString(u"anna"_s);
    module.LoeschenTableBetref.setAsString(u"Neu im Papierkorb"_s);
    module.LoeschenTablePrivat.setAsBoolean(true);
    bin.post();
    QCOMPARE(bin.recordCount(), 2);
    // After the first removal the table stands on the remaining row, so the second call removes
    // that one.
    bin.remove();
    bin.remove();
    QVERIFY(bin.isEmpty());
    QCOMPARE(m_db->count(*m_session, u"no_loe"_s), 1); // bert's private note stays
}

void TestNotizDataModule::binListsNoTextsAndRestoresThemWhole()
{
    // Texts of the bin may be large, and every window lists the bin: a list reads only
    // whether a row has a text; the one restored is read whole.
    const QString large = QString(500'000, u'ä') + u"Ende"_s;
    // The text takes 1,000,004 bytes of UTF-8 (500,000 times two, plus four), still under the
    // limit of 1,048,576. Its distinct ending would be missing if the text were cut on the way.
    m_db->addNote(*m_session, u"no_loe"_s, Stamp, u"bert"_s, u"Groß"_s, large, false);
    m_db->addNote(*m_session, u"no_loe"_s, Stamp, u"bert"_s, u"Leer"_s, {}, false);
    TNotizDataModule module(m_session, u"anna"_s);
    Table& bin = module.LoeschenTable;
    const QList<Table::Row> rows = bin.allRows();
    QCOMPARE(rows.size(), 2);
    const int text = module.LoeschenTableNotiz.index();
    for (const Table::Row& row : rows)
        QVERIFY(row.values[text].toString().size() < 10);
    // Capitals mark a row that has a text, small letters one that has none, so the grid can tell
    // them apart without loading either.
    QCOMPARE(module.LoeschenTableNotiz.displayTextOf(rows[0].values[text]), u"(MEMO)"_s);
    QCOMPARE(module.LoeschenTableNotiz.displayTextOf(rows[1].values[text]), u"(memo)"_s);

    QVERIFY(bin.gotoRow(rows[1]));
    QVERIFY(module.LoeschenTableNotiz.isNull());
    // moveNote works on the current row, so the bin must return from the empty note to the large
    // one first.
    QVERIFY(bin.gotoRow(rows[0]));
    moveNote(bin, module.SpeichernTable);
    QCOMPARE(m_db->count(*m_session, u"no_loe"_s), 1);
    module.NotizQuery.param(0).setAsString(u"Groß"_s);
    module.NotizQuery.param(1).setAsDateTime(Stamp);
    module.NotizQuery.param(2).setAsString(u"bert"_s);
    module.NotizQuery.open();
    QCOMPARE(module.NotizQueryNotiz.asString(), large);

    // A row restored by someone else after it was listed is gone, not read empty.
    QVERIFY(bin.gotoRow(bin.allRows().front()));
    auto other = m_db->open();
    QVERIFY(TestDatabase::rawSql(*other, u"DELETE FROM no_loe"_s) > 0);
    try {
        moveNote(bin, module.SpeichernTable);
        QFAIL("a gone row was restored");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.errors().front().errorCode, EngineErrorCode::RecordChanged);
    }
}

void TestNotizDataModule::aMoveIsShownOnceItIsStored()
{
    // The bin's grid reads the bin again when a move changed it: not inside the move's
    // transaction, where its reading would hold the locks longer and its error would
    // reach the user while the move goes on.
    TNotizDataModule module(m_session, u"anna"_s);
    DatasetTableModel grid(module.LoeschenDataSource);
    QList<bool> readInTransaction;
    // The receiver lives in the same thread, so the lambda runs during the reset itself and
    // records the transaction state of that very moment.
    connect(&grid, &QAbstractItemModel::modelReset, this,
            [&] { readInTransaction << m_session->inTransaction(); });
    module.NotizQuery.param(0).setAsString(u"Zebra"_s);
    module.NotizQuery.param(1).setAsDateTime(Stamp);
    module.NotizQuery.param(2).setAsString(u"anna"_s);
    module.NotizQuery.open();
    moveNote(module.NotizQuery, module.LoeschenTable);
    QCOMPARE(grid.rowCount(), 1);
    moveNote(module.LoeschenTable, module.SpeichernTable);
    QCOMPARE(grid.rowCount(), 0);
    // Without any recorded reset the count below would be zero and prove nothing.
    QVERIFY(!readInTransaction.isEmpty());
    QCOMPARE(readInTransaction.count(true), 0);
}

void TestNotizDataModule::aNoteHoldsAtMostOneMegabyte()
{
    // Up to 1 MB (1,048,576 bytes of UTF-8) is stored, one byte more is refused clearly
    // by the program and, for other programs, by the database itself.
    TNotizDataModule module(m_session, u"anna"_s);
    Table& table = module.SpeichernTable;
    const auto insert = [&](const QString& subject, const QString& text) {
        table.insert();
        module.SpeichernTableAbsender.setAsString(u"anna"_s);
        module.SpeichernTableZeitmarke.setAsDateTime(Stamp.addSecs(100));
        module.SpeichernTablePrivat.setAsBoolean(false);
        module.SpeichernTableBetref.setAsString(subject);
        module.SpeichernTableNotiz.setAsString(text);
        table.post();
    };
    // Each ä takes two bytes: 524,287 times 2, plus 2, gives 1,048,576. These are only 524,289
    // characters, so a limit that counted characters would not stop the text that is one byte
    // longer.
    const QString most = QString(524'287, u'ä') + u"xx"_s; // 1,048,576 bytes
    insert(u"Voll"_s, most);
    QCOMPARE(module.SpeichernTableNotiz.asString(), most);
    // The subject differs from the stored note's, so the size is the only ground for refusal and
    // not a repeated key.
    const QString refusal = errorOf<EDatabaseError>([&] { insert(u"Zu voll"_s, most + u'x'); });
    QVERIFY2(refusal.contains(u"1 MB"_s), qPrintable(refusal));
    table.cancel();
    QCOMPARE(m_db->count(*m_session, u"notiz"_s), 6);

    auto other = m_db->open();
    // Plain SQL goes past the module, so a refusal here comes from the database. Both tables must
    // enforce the limit, as either can receive a text; 1,048,577 bytes is one too many.
    for (const QString& table : {u"notiz"_s, u"no_loe"_s})
        QCOMPARE(
            TestDatabase::rawSql(
                *other, uR"(INSERT INTO %1 ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
                                 VALUES ('2026-12-16 10:00:00', '%2', 'Fremd', '%3', FALSE))"_s.arg(
                            table, TestDatabase::isPostgres() ? u"anna"_s : u"x"_s,
                            QString(1'048'577, u'x'))),
            -1);
}

// The grid is tested through its model alone, so an application without a GUI is enough. The moc
// include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestNotizDataModule)
#include "tst_notizdatamodule.moc"

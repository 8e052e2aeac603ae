/*
 * Checks that the PostgreSQL server itself keeps private notes private and senders genuine, with
 * two sessions logged in as the members anna and bert. Raw SQL shows what the server permits
 * whatever the program does, and data modules on the same sessions show how the program meets
 * those rules. Results are often read back through anna's session, since a count taken by bert
 * would leave out what is hidden from him. The last test reads the server's log file to see that
 * no note text or subject reached it.
 */
#include "DateTimeText.h"
#include "Errors.h"
#include "NoteMove.h"
#include "NotizDataModule.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TestDatabase;

namespace {

// Shared by every note written through the helpers, so notes of one sender must differ in subject
// to have different keys.
const QDateTime Stamp(QDate(2026, 12, 15), QTime(9, 0));

// The tests tell two outcomes apart: -1 means the statement was refused, while 0 means it ran but
// found no row. Otherwise the result is the number of rows.
int rawSql(Session& session, const QString& sql)
{
    return TestDatabase::rawSql(session, sql);
}

void writeNote(TNotizDataModule& module, const QString& sender, const QString& subject,
               bool isPrivate)
{
    TestDatabase::writeNote(module, Stamp, sender, subject, isPrivate);
}

// As the notes window moves a note into the bin and back.
void moveToBin(TNotizDataModule& module, const QString& subject)
{
    module.NotizQuery.close();
    module.NotizQuery.param(0).setAsString(subject);
    module.NotizQuery.param(1).setAsDateTime(Stamp);
    module.NotizQuery.param(2).setAsString(u"anna"_s); // every note moved here is anna's
    module.NotizQuery.open();
    moveNote(module.NotizQuery, module.LoeschenTable);
}

// Takes whatever row the bin stands on, without searching for it. Callers make sure that the
// wanted note is the current one.
void restoreFromBin(TNotizDataModule& module)
{
    moveNote(module.LoeschenTable, module.SpeichernTable);
}

} // namespace

class TestPrivacy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void privateNotesStayWithTheirAuthor();
    void nobodyWritesUnderAnotherName();
    void anyoneRestoresAPublicNoteWhichKeepsItsSender();
    void restoringARowGoneMeanwhileReadsAsAChangedRecord();
    void noteTextsStayOutOfTheServersLog();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Session> m_anna;
    std::shared_ptr<Session> m_bert;
};

// A skip in initTestCase() skips all the tests of the class.
void TestPrivacy::initTestCase()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server enforces privacy: PostgreSQL only");
}

void TestPrivacy::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_db->addMembers({u"anna"_s, u"bert"_s});
    m_anna = m_db->openAs(u"anna"_s);
    m_bert = m_db->openAs(u"bert"_s);
}

// Both sessions are closed before the database they are connected to is given up.
void TestPrivacy::cleanup()
{
    m_anna.reset();
    m_bert.reset();
    m_db.reset();
}

void TestPrivacy::privateNotesStayWithTheirAuthor()
{
    {
        TNotizDataModule anna(m_anna, u"anna"_s);
        writeNote(anna, u"anna"_s, u"Tagebuch"_s, true);
        writeNote(anna, u"anna"_s, u"Altes Tagebuch"_s, true);
        // One of the two notes moves, which leaves one private note in each table for the checks
        // below.
        moveToBin(anna, u"Altes Tagebuch"_s);
    }
    Session& bert = *m_bert;
    // The server hides the rows instead of refusing the statement: bert's commands run and find
    // nothing, hence 0 and not -1.
    QCOMPARE(rawSql(bert, u"SELECT * FROM notiz"_s), 0);
    QCOMPARE(rawSql(bert, u"SELECT * FROM no_loe"_s), 0);
    QCOMPARE(rawSql(bert, uR"(UPDATE notiz SET "Notiz" = 'gelesen')"_s), 0);
    QCOMPARE(rawSql(bert, u"DELETE FROM notiz"_s), 0);
    QCOMPARE(rawSql(bert, u"DELETE FROM no_loe"_s), 0);
    // anna still finds one note in each table, so bert's two DELETEs had no effect.
    QCOMPARE(rawSql(*m_anna, u"SELECT * FROM notiz"_s), 1);
    QCOMPARE(rawSql(*m_anna, u"SELECT * FROM no_loe"_s), 1);

    // Nor through the program: bert's bin does not hold it, to restore or to remove.
    TNotizDataModule bertsModule(m_bert, u"bert"_s);
    QVERIFY(bertsModule.LoeschenTable.isEmpty());
    // The key is given in the order time stamp, sender, subject.
    QVERIFY(!bertsModule.SpeichernTable.findKey({dateTimeToText(Stamp), u"anna"_s, u"Tagebuch"_s}));
}

void TestPrivacy::nobodyWritesUnderAnotherName()
{
    {
        TNotizDataModule anna(m_anna, u"anna"_s);
        writeNote(anna, u"anna"_s, u"Öffentlich"_s, false);
    }
    Session& bert = *m_bert;
    QCOMPARE(
        rawSql(
            bert,
            uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'anna', 'Gefälscht', 'x', FALSE))"_s),
        -1);
    // The bin needs the same rule as the notes, or a forged note could be put there and restored
    // under anna's name.
    QCOMPARE(
        rawSql(
            bert,
            uR"(INSERT INTO no_loe ("Zeitmarke", "Absender", "Betref", "Privat") VALUES ('2026-12-15 10:00:00', 'anna', 'Gefälscht', FALSE))"_s),
        -1);
    // anna's note is public, so bert's UPDATE does reach it; -1 shows that changing its sender,
    // privacy or time is refused, not that no row matched.
    QCOMPARE(rawSql(bert, uR"(UPDATE notiz SET "Absender" = 'bert')"_s), -1);
    QCOMPARE(rawSql(bert, uR"(UPDATE notiz SET "Privat" = TRUE)"_s), -1);
    QCOMPARE(rawSql(bert, uR"(UPDATE notiz SET "Zeitmarke" = '2020-01-01 00:00:00')"_s), -1);
    // A public note's text is for everybody to change, as the program allows.
    QCOMPARE(rawSql(bert, uR"(UPDATE notiz SET "Notiz" = 'ergänzt')"_s), 1);

    // And the program itself cannot post a note of bert's under anna's name.
    TNotizDataModule bertsModule(m_bert, u"bert"_s);
    QVERIFY_THROWS_EXCEPTION(EDBEngineError,
                             writeNote(bertsModule, u"anna"_s, u"Gefälscht"_s, false));
    // The failed post leaves the insertion pending. Once it is cancelled, the same module can
    // store a note under bert's own name.
    bertsModule.SpeichernTable.cancel();
    writeNote(bertsModule, u"bert"_s, u"Eigene"_s, false);
}

void TestPrivacy::anyoneRestoresAPublicNoteWhichKeepsItsSender()
{
    {
        TNotizDataModule anna(m_anna, u"anna"_s);
        writeNote(anna, u"anna"_s, u"Protokoll"_s, false);
    }
    TNotizDataModule bert(m_bert, u"bert"_s);
    moveToBin(bert, u"Protokoll"_s);
    // Asked as anna: bert moved the note, but it still carries her as its sender.
    QCOMPARE(rawSql(*m_anna, uR"(SELECT * FROM no_loe WHERE "Absender" = 'anna')"_s), 1);
    QCOMPARE(rawSql(*m_anna, u"SELECT * FROM notiz"_s), 0);
    // restoreFromBin() uses the current row, so the bin is read again before it is called.
    bert.LoeschenTable.refresh();
    restoreFromBin(bert);
    QCOMPARE(
        rawSql(*m_anna,
               uR"(SELECT * FROM notiz WHERE "Absender" = 'anna' AND "Betref" = 'Protokoll')"_s),
        1);
    QCOMPARE(rawSql(*m_anna, u"SELECT * FROM no_loe"_s), 0);
}

void TestPrivacy::restoringARowGoneMeanwhileReadsAsAChangedRecord()
{
    {
        TNotizDataModule anna(m_anna, u"anna"_s);
        writeNote(anna, u"anna"_s, u"Protokoll"_s, false);
        moveToBin(anna, u"Protokoll"_s);
    }
    TNotizDataModule bert(m_bert, u"bert"_s);
    // Makes sure bert's bin already stands on the row before it is deleted behind his back.
    QCOMPARE(bert.LoeschenTableBetref.asString(), u"Protokoll"_s);
    // anna empties the bin while bert's stands on the row; the server's rule then refuses
    // bert's copy, which another engine reports as the row being gone.
    QCOMPARE(rawSql(*m_anna, u"DELETE FROM no_loe"_s), 1);
    try {
        restoreFromBin(bert);
        QFAIL("restored a row that is gone");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.errors().front().errorCode, EngineErrorCode::RecordChanged);
        QCOMPARE(e.message(), DataMessages::recordChanged());
    }
    // The failed restore leaves no half-made insertion behind, the bin no longer shows the row,
    // and nothing was written to the notes.
    QCOMPARE(bert.SpeichernTable.state(), DatasetState::Browse);
    QVERIFY(bert.LoeschenTable.isEmpty());
    QCOMPARE(rawSql(*m_anna, u"SELECT * FROM notiz"_s), 0);
}

void TestPrivacy::noteTextsStayOutOfTheServersLog()
{
    // An administrator logs every statement, and a failing one is logged anyway: neither
    // shows a text or a subject that users wrote, which travel as parameters.
    const QString logFile = qEnvironmentVariable("ZETTLIX_TEST_PGHOST") + u"/server.log"_s;
    if (!QFile::exists(logFile))
        QSKIP("the test server's log is not where the test command puts it");
    auto admin = m_db->open();
    QVERIFY(rawSql(*admin, uR"(DO $$ BEGIN
                EXECUTE format('ALTER DATABASE %I SET log_statement = ''all''', current_database());
            END $$)"_s) >= 0);
    // A new session is needed here: m_anna was connected before the setting and would not log its
    // statements.
    auto anna = m_db->openAs(u"anna"_s);
    TNotizDataModule module(anna, u"anna"_s);
    // The current milliseconds make the text unique to this run, so lines of earlier runs in the
    // same log cannot match. It serves as both subject and text.
    const QString secret = u"Geheimtext-%1"_s.arg(QDateTime::currentMSecsSinceEpoch());
    const auto insert = [&](const QString& text) {
        module.SpeichernTable.insert();
        module.SpeichernTableAbsender.setAsString(u"anna"_s);
        module.SpeichernTableZeitmarke.setAsDateTime(Stamp);
        module.SpeichernTablePrivat.setAsBoolean(true);
        module.SpeichernTableBetref.setAsString(secret);
        module.SpeichernTableNotiz.setAsString(text);
        module.SpeichernTable.post();
    };
    insert(secret);
    // The same key again fails, with its text in hand.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, insert(secret + u" zweimal"_s));
    module.SpeichernTable.cancel();
    moveToBin(module, secret);
    restoreFromBin(module);

    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QByteArray logged;
    // The server writes its log on its own time, so reading is repeated. Each readAll() returns
    // only what was added since the last one, which is why the pieces are collected.
    QTRY_VERIFY((logged += log.readAll()).contains("INSERT INTO no_loe"));
    QVERIFY2(!logged.contains(secret.toUtf8()), "a note's text or subject is in the server's log");
}

QTEST_GUILESS_MAIN(TestPrivacy)
#include "tst_privacy.moc"

// A member of the group who knows SQL and means harm: with psql on the server (or the
// sqlite3 shell on the file) they create temporary objects, hold locks and write odd
// rows. Privacy, the senders and everybody else's work must survive them.

#include "Errors.h"
#include "NoteMove.h"
#include "NotizDataModule.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TestDatabase;

namespace {

const QDateTime Stamp(QDate(2026, 12, 15), QTime(9, 0));

int rawSql(Session& session, const QString& sql)
{
    return TestDatabase::rawSql(session, sql);
}

qint64 counter(Session& session, const QString& table)
{
    return session.changeCount(table);
}

// The error an action ends in, or none.
struct Outcome
{
    int code = -1;
    QString message;
    qint64 ms = 0;
};

Outcome outcomeOf(const std::function<void()>& action)
{
    QElapsedTimer clock;
    clock.start();
    Outcome outcome;
    try {
        action();
    } catch (const EDBEngineError& e) {
        outcome.code = e.errors().isEmpty() ? 0 : e.errors().front().errorCode;
        outcome.message = e.message();
    }
    outcome.ms = clock.elapsed();
    return outcome;
}

void showNote(TNotizDataModule& module, const QString& subject,
              const QString& sender = QStringLiteral("anna"))
{
    module.NotizQuery.close();
    module.NotizQuery.param(0).setAsString(subject);
    module.NotizQuery.param(1).setAsDateTime(Stamp);
    module.NotizQuery.param(2).setAsString(sender);
    module.NotizQuery.open();
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void temporaryObjectsGainNothing();
    void countersChangeOnlyThroughTheirTriggers();
    void binNumbersAreTheServers();
    void noSecondNoteUnderAnotherName();
    void aHeldLockEndsInAClearMessage();
    void movesBothWaysNeverWaitInACircle();

private:
    void needsPostgres();

    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Session> m_anna;
    std::shared_ptr<Session> m_bert;
};

void TestHostile::init()
{
    m_db = std::make_unique<TestDatabase>();
    if (TestDatabase::isPostgres()) {
        m_db->addMembers({u"anna"_s, u"bert"_s});
        m_anna = m_db->openAs(u"anna"_s);
        m_bert = m_db->openAs(u"bert"_s);
    } else {
        m_anna = m_db->open();
        m_bert = m_db->open();
    }
}

void TestHostile::cleanup()
{
    m_anna.reset();
    m_bert.reset();
    m_db.reset();
}

void TestHostile::needsPostgres()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server's rules: PostgreSQL only");
}

void TestHostile::temporaryObjectsGainNothing()
{
    needsPostgres();
    {
        TNotizDataModule anna(m_anna, u"anna"_s);
        TestDatabase::writeNote(anna, Stamp, u"anna"_s, u"Tagebuch"_s, true);
    }
    // bert's temporary table of the counters' name, with a trigger that copies every note
    // it can see, in the hope that a function running with its owner's rights uses it.
    Session& bert = *m_bert;
    for (const QString& sql : {
             u"CREATE TEMP TABLE zettlix_changes (tbl text, seq bigint)"_s,
             u"CREATE TEMP TABLE loot AS SELECT * FROM public.notiz WITH NO DATA"_s,
             u"GRANT ALL ON pg_temp.zettlix_changes, pg_temp.loot TO PUBLIC"_s,
             uR"(CREATE FUNCTION pg_temp.steal() RETURNS trigger LANGUAGE plpgsql AS $$
                 BEGIN INSERT INTO pg_temp.loot SELECT * FROM public.notiz; RETURN NULL; END $$)"_s,
             u"CREATE TRIGGER steal AFTER UPDATE ON pg_temp.zettlix_changes "
             u"FOR EACH ROW EXECUTE FUNCTION pg_temp.steal()"_s,
             u"INSERT INTO pg_temp.zettlix_changes VALUES ('notiz', 0), ('no_loe', 0)"_s,
         })
        QVERIFY2(rawSql(bert, sql) >= 0, qPrintable(sql));
    const qint64 before = counter(*m_anna, u"notiz"_s);
    // bert's own write still counts, so that everybody else hears of it.
    QCOMPARE(
        rawSql(
            bert,
            uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'bert', 'Köder', 'x', FALSE))"_s),
        1);
    QCOMPARE(rawSql(bert, uR"(SELECT * FROM pg_temp.loot WHERE "Absender" = 'anna')"_s), 0);
    QCOMPARE(counter(*m_anna, u"notiz"_s), before + 1);

    // Nor through a function of the owner's called with an argument of bert's types.
    QCOMPARE(rawSql(bert, u"SELECT public.zettlix_lock_counter('notiz')"_s), 1);
    QCOMPARE(rawSql(bert, uR"(SELECT * FROM pg_temp.loot WHERE "Absender" = 'anna')"_s), 0);
}

void TestHostile::countersChangeOnlyThroughTheirTriggers()
{
    needsPostgres();
    Session& bert = *m_bert;
    const qint64 before = counter(*m_anna, u"notiz"_s);
    for (const QString& sql : {
             u"UPDATE zettlix_changes SET seq = 9223372036854775807"_s,
             u"UPDATE zettlix_changes SET tbl = 'weg'"_s,
             u"DELETE FROM zettlix_changes"_s,
             u"INSERT INTO zettlix_changes VALUES ('x', 1)"_s,
             u"LOCK TABLE zettlix_changes IN ACCESS EXCLUSIVE MODE"_s,
             u"UPDATE zettlix_schema SET version = 99"_s,
             // A trigger of bert's that counts his private scribbles as changes of the notes.
             u"CREATE TEMP TABLE notiz (x int)"_s,
             u"CREATE TRIGGER fake AFTER INSERT ON pg_temp.notiz "
             u"FOR EACH ROW EXECUTE FUNCTION public.zettlix_count()"_s,
         }) {
        const int result = rawSql(bert, sql);
        if (!sql.startsWith(u"CREATE TEMP"_s))
            QVERIFY2(result == -1, qPrintable(sql));
    }
    QCOMPARE(counter(*m_anna, u"notiz"_s), before);

    // And the program's writes go on being counted.
    TNotizDataModule anna(m_anna, u"anna"_s);
    TestDatabase::writeNote(anna, Stamp, u"anna"_s, u"Weiter"_s, false);
    QCOMPARE(counter(*m_anna, u"notiz"_s), before + 1);
}

void TestHostile::binNumbersAreTheServers()
{
    needsPostgres();
    // Numbers the server would hand out next, taken by bert beforehand.
    for (int nr = 1; nr <= 3; ++nr)
        QCOMPARE(rawSql(*m_bert,
                        uR"(INSERT INTO no_loe ("Nr", "Zeitmarke", "Absender", "Betref", "Privat")
                                     OVERRIDING SYSTEM VALUE VALUES (%1, '2026-12-15 10:00:00', 'bert', 'Nr', TRUE))"_s
                            .arg(nr)),
                 -1);
    QCOMPARE(
        rawSql(*m_bert, uR"(INSERT INTO no_loe ("Nr", "Zeitmarke", "Absender", "Betref", "Privat")
                                 VALUES (1, '2026-12-15 10:00:00', 'bert', 'Nr', TRUE))"_s),
        -1);
    QCOMPARE(rawSql(*m_bert, uR"(SELECT setval(pg_get_serial_sequence('no_loe', 'Nr'), 1))"_s), -1);

    TNotizDataModule anna(m_anna, u"anna"_s);
    TestDatabase::writeNote(anna, Stamp, u"anna"_s, u"Weg damit"_s, false);
    showNote(anna, u"Weg damit"_s);
    moveNote(anna.NotizQuery, anna.LoeschenTable);
    QCOMPARE(TestDatabase::count(*m_anna, u"no_loe"_s), 1);
}

void TestHostile::noSecondNoteUnderAnotherName()
{
    needsPostgres();
    TNotizDataModule anna(m_anna, u"anna"_s);
    TestDatabase::writeNote(anna, Stamp, u"anna"_s, u"Protokoll"_s, false);
    Session& bert = *m_bert;
    // A copy of anna's note into the bin that leaves the note where it is, to be
    // "restored" later as a second note under her name: refused.
    const QString copy =
        uR"(INSERT INTO no_loe ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
        SELECT "Zeitmarke", "Absender", "Betref", "Notiz", "Privat" FROM notiz)"_s;
    QCOMPARE(rawSql(bert, copy), -1);
    QCOMPARE(TestDatabase::count(*m_anna, u"no_loe"_s), 0);
    // Nor when the note is renamed in the same transaction, so that no note of the copy's
    // key is left behind; not even right after a real deletion and restore of it.
    for (const bool movedBefore : {false, true}) {
        if (movedBefore) {
            TNotizDataModule bertsModule(m_bert, u"bert"_s);
            showNote(bertsModule, u"Protokoll"_s);
            moveNote(bertsModule.NotizQuery, bertsModule.LoeschenTable);
            bertsModule.LoeschenTable.refresh();
            moveNote(bertsModule.LoeschenTable, bertsModule.SpeichernTable);
        }
        QVERIFY(rawSql(bert, u"BEGIN"_s) >= 0);
        rawSql(bert, copy);
        rawSql(bert, u"UPDATE notiz SET \"Betref\" = 'Protokoll (alt)'"_s);
        QCOMPARE(rawSql(bert, u"COMMIT"_s), -1);
        rawSql(bert, u"ROLLBACK"_s);
        QCOMPARE(TestDatabase::count(*m_anna, u"no_loe"_s), 0);
        QCOMPARE(rawSql(*m_anna, u"SELECT FROM notiz WHERE \"Betref\" = 'Protokoll'"_s), 1);
    }
    // A real deletion into the bin goes through; a "restore" that leaves the bin row
    // where it is, to restore it again later, does not.
    TNotizDataModule bertsModule(m_bert, u"bert"_s);
    showNote(bertsModule, u"Protokoll"_s);
    moveNote(bertsModule.NotizQuery, bertsModule.LoeschenTable);
    QCOMPARE(
        rawSql(
            bert,
            uR"(INSERT INTO notiz SELECT "Zeitmarke", "Absender", "Betref", "Notiz", "Privat" FROM no_loe)"_s),
        -1);
    QCOMPARE(TestDatabase::count(*m_anna, u"notiz"_s), 0);
    // The program's restore takes it out of the bin: once, under anna's name.
    bertsModule.LoeschenTable.refresh();
    moveNote(bertsModule.LoeschenTable, bertsModule.SpeichernTable);
    QCOMPARE(TestDatabase::count(*m_anna, u"notiz"_s), 1);
    QCOMPARE(TestDatabase::count(*m_anna, u"no_loe"_s), 0);
}

void TestHostile::aHeldLockEndsInAClearMessage()
{
    TNotizDataModule anna(m_anna, u"anna"_s);
    TestDatabase::writeNote(anna, Stamp, u"anna"_s, u"Vorher"_s, false);
    QStringList holds;
    if (TestDatabase::isPostgres())
        holds = {u"LOCK TABLE notiz IN ACCESS EXCLUSIVE MODE"_s,
                 uR"(UPDATE notiz SET "Notiz" = 'gesperrt' WHERE "Betref" = 'Vorher')"_s};
    else
        holds = {u"SELECT 1"_s}; // BEGIN EXCLUSIVE below takes the whole file
    for (const QString& hold : std::as_const(holds)) {
        Session& bert = *m_bert;
        QVERIFY(rawSql(bert, TestDatabase::isPostgres() ? u"BEGIN"_s : u"BEGIN EXCLUSIVE"_s) >= 0);
        QVERIFY2(rawSql(bert, hold) >= 0, qPrintable(hold));

        const Outcome write = outcomeOf([&] {
            TestDatabase::writeNote(anna, Stamp.addSecs(60), u"anna"_s, u"Blockiert"_s, false);
        });
        anna.SpeichernTable.cancel();
        QCOMPARE(write.code, EngineErrorCode::Locked);
        QCOMPARE(write.message, DataMessages::locked());
        QVERIFY2(write.ms < 5000, qPrintable(u"%1 ms"_s.arg(write.ms)));
        if (hold.startsWith(u"LOCK"_s)) {
            const Outcome read = outcomeOf([&] {
                anna.TopicsQuery.close();
                anna.TopicsQuery.param(0).setAsString(u"anna"_s);
                anna.TopicsQuery.open();
            });
            QCOMPARE(read.code, EngineErrorCode::Locked);
            QVERIFY2(read.ms < 5000, qPrintable(u"%1 ms"_s.arg(read.ms)));
        }
        QVERIFY(rawSql(bert, u"ROLLBACK"_s) >= 0);
    }
    // Once the lock is gone, everything works again.
    TestDatabase::writeNote(anna, Stamp.addSecs(60), u"anna"_s, u"Danach"_s, false);
    QCOMPARE(TestDatabase::count(*m_anna, u"notiz"_s), 2);
}

void TestHostile::movesBothWaysNeverWaitInACircle()
{
    needsPostgres();
    // anna and bert each move a note of their own into the bin and back, over and over,
    // at the same time: one program's move into the bin meets the other's restore.
    {
        TNotizDataModule anna(m_anna, u"anna"_s);
        TestDatabase::writeNote(anna, Stamp, u"anna"_s, u"Hin"_s, true);
        TNotizDataModule bert(m_bert, u"bert"_s);
        TestDatabase::writeNote(bert, Stamp, u"bert"_s, u"Her"_s, true);
    }
    m_bert.reset();
    // Into the bin and back until done; the last error, if any.
    const auto moveToAndFro = [](TNotizDataModule& module, const QString& sender,
                                 const QString& subject, const std::function<bool()>& done) {
        QString error;
        while (!done()) {
            try {
                showNote(module, subject, sender);
                moveNote(module.NotizQuery, module.LoeschenTable);
                moveNote(module.LoeschenTable, module.SpeichernTable);
            } catch (const Exception& e) {
                error = e.message();
            }
        }
        return error;
    };
    std::atomic<bool> stop = false;
    QString bertsError;
    std::unique_ptr<QThread> other(QThread::create([&] {
        auto session = m_db->openAs(u"bert"_s);
        TNotizDataModule bert(session, u"bert"_s);
        bertsError = moveToAndFro(bert, u"bert"_s, u"Her"_s, [&stop] { return stop.load(); });
    }));
    other->start();
    TNotizDataModule anna(m_anna, u"anna"_s);
    QElapsedTimer clock;
    clock.start();
    const QString annasError =
        moveToAndFro(anna, u"anna"_s, u"Hin"_s, [&clock] { return clock.elapsed() >= 3000; });
    stop = true;
    other->wait();
    QVERIFY2(annasError.isEmpty(), qPrintable(annasError));
    QVERIFY2(bertsError.isEmpty(), qPrintable(bertsError));
}

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"

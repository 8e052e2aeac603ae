#include "Engine.h"
#include "Errors.h"
#include "NotizDataModule.h"
#include "PgProxy.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <optional>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::PgProxy;
using test::TestDatabase;

namespace {

std::optional<EDBEngineError> errorOf(const std::function<void()>& command)
{
    try {
        command();
    } catch (const EDBEngineError& e) {
        return e;
    }
    return std::nullopt;
}

// The message of saving a new note of anna's, empty when it was stored.
QString errorOfSaving(TNotizDataModule& module, const QString& subject)
{
    const auto error = errorOf([&] {
        TestDatabase::writeNote(module, QDateTime(QDate(2026, 12, 16), QTime(10, 0)), u"anna"_s,
                                subject, false);
    });
    return error ? error->message() : QString();
}

} // namespace

// The server restarts while the program runs: the command that meets the lost
// connection fails with one clear error; the next command and the next foreign change
// work, and what changed meanwhile is reported.
class TestReconnect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void carriesOnAfterAServerRestart_data();
    void carriesOnAfterAServerRestart();
    void idleProgramNoticesARestartByItself();
    void silentServerEndsInAMessage();
    void anOutageIsReportedOnce();
    void aTransactionThatLostItsConnectionEndsAtOnce();
    void aCommitWhoseAnswerWasLostIsAskedAfter_data();
    void aCommitWhoseAnswerWasLostIsAskedAfter();
    void aTransactionACrashTookBackWasNotStored();
    void aCommitLostInACrashIsNotTakenForAnother();

private:
    // The test database reached through the proxy, with a module on it.
    static DatabaseLocation throughProxy(const TestDatabase& db, const PgProxy& proxy);
};

DatabaseLocation TestReconnect::throughProxy(const TestDatabase& db, const PgProxy& proxy)
{
    DatabaseLocation location = db.location();
    location.connection += u" host=127.0.0.1 port=%1 sslmode=disable"_s.arg(proxy.port());
    return location;
}

void TestReconnect::initTestCase()
{
    if (!TestDatabase::isPostgres())
        QSKIP("a server restart: PostgreSQL only");
}

void TestReconnect::carriesOnAfterAServerRestart_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("fast, as after an update") << "fast";
    QTest::newRow("immediate, as after a crash") << "immediate";
}

void TestReconnect::carriesOnAfterAServerRestart()
{
    QFETCH(QString, mode);
    TestDatabase db;
    auto session = db.open();
    TNotizDataModule module(session, u"anna"_s);
    module.TopicsQuery.prepare();
    QList<TableChange> changes;
    auto watch =
        session->watchTable(u"notiz"_s, [&](const TableChange& change) { changes << change; });

    TestDatabase::restartServer(mode);
    db.runForeignSql(
        uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'bert', 'Während', NULL, FALSE))"_s);

    // The command that meets the lost connection waits for the server and goes through,
    // the query prepared again on the new connection.
    module.TopicsQuery.close();
    module.TopicsQuery.param(0).setAsString(u"anna"_s);
    module.TopicsQuery.open();
    QCOMPARE(module.TopicsQueryBetref.asString(), u"Während"_s);
    // The change made during the outage is reported, as foreign; later ones too.
    session->checkForChanges();
    QCOMPARE(changes.size(), 1);
    QVERIFY(changes[0].foreign);
    db.runForeignSql(uR"(DELETE FROM notiz)"_s);
    session->checkForChanges();
    QCOMPARE(changes.size(), 2);
    // Writing works as well.
    module.SpeichernTable.close();
    module.SpeichernTable.open();
    module.SpeichernTable.insert();
    module.SpeichernTableAbsender.setAsString(u"anna"_s);
    module.SpeichernTableZeitmarke.setAsDateTime(QDateTime(QDate(2026, 12, 15), QTime(11, 0)));
    module.SpeichernTablePrivat.setAsBoolean(false);
    module.SpeichernTableBetref.setAsString(u"Danach"_s);
    module.SpeichernTable.post();
    QCOMPARE(TestDatabase::count(*session, u"notiz"_s), 1);
}

void TestReconnect::idleProgramNoticesARestartByItself()
{
    // Nobody uses the program: only the timer ticks, which ask the server only when told
    // to. The dropped connection must tell them.
    TestDatabase db;
    auto session = db.open();
    QList<TableChange> changes;
    auto watch =
        session->watchTable(u"notiz"_s, [&](const TableChange& change) { changes << change; });
    // A tick's error goes nowhere, as in the refresh machinery.
    int failedTicks = 0;
    const auto tick = [&] {
        try {
            session->checkForChanges(Session::Check::WhenHinted);
        } catch (const EDBEngineError&) {
            ++failedTicks;
        }
    };
    tick();

    TestDatabase::restartServer(u"fast"_s);
    db.runForeignSql(
        uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'bert', 'Während', NULL, FALSE))"_s);
    QTRY_VERIFY_WITH_TIMEOUT((tick(), !changes.isEmpty()), 20000);
    QVERIFY(changes.front().foreign);
    QVERIFY(failedTicks <= 1);
    // The new connection listens again.
    db.runForeignSql(uR"(DELETE FROM notiz)"_s);
    QTRY_COMPARE_WITH_TIMEOUT((tick(), changes.size()), 2, 10000);
}

void TestReconnect::silentServerEndsInAMessage()
{
    // Something accepts the connection and never answers, as a server stuck or behind a
    // broken proxy does; the kernel completes the handshake without accept().
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    DatabaseLocation location;
    location.alias = u"Zettlix"_s;
    location.kind = DatabaseLocation::Kind::Postgres;
    location.connection = u"host=127.0.0.1 port=%1 dbname=zettlix"_s.arg(silent.serverPort());
    try {
        Session session(location);
        QFAIL("a silent server was taken for a database");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.errors().front().errorCode, EngineErrorCode::Unavailable);
        QVERIFY2(e.message().contains(u"did not answer within 10 seconds"_s),
                 qPrintable(e.message()));
    }
}

void TestReconnect::anOutageIsReportedOnce()
{
    // The server stays away longer than a command waits: the first command that meets
    // the outage reports it, every later one only repeats it, until a connection is made.
    TestDatabase db;
    PgProxy proxy(qEnvironmentVariable("ZETTLIX_TEST_PGHOST"));
    auto session = std::make_shared<Session>(throughProxy(db, proxy));
    TNotizDataModule module(session, u"anna"_s);
    const auto read = [&] {
        module.TopicsQuery.close();
        module.TopicsQuery.param(0).setAsString(u"anna"_s);
        module.TopicsQuery.open();
    };
    const auto write = [&](const QString& subject) {
        TestDatabase::writeNote(module, QDateTime(QDate(2026, 12, 16), QTime(10, 0)), u"anna"_s,
                                subject, false);
    };
    read();
    for (int outage = 0; outage < 2; ++outage) {
        proxy.cut(true);
        QList<bool> repeats;
        for (const auto& command : std::vector<std::function<void()>>{
                 read, [&] { write(u"Während %1"_s.arg(outage)); }, read}) {
            const auto error = errorOf(command);
            QVERIFY(error);
            QCOMPARE(error->errors().front().errorCode, EngineErrorCode::Unavailable);
            repeats << error->repeatsOutage();
            module.SpeichernTable.cancel();
        }
        QCOMPARE(repeats, (QList<bool>{false, true, true}));
        proxy.accept();
        read();
        write(u"Danach %1"_s.arg(outage));
    }
    QCOMPARE(TestDatabase::count(*db.open(), u"notiz"_s), 2);
}

void TestReconnect::aTransactionThatLostItsConnectionEndsAtOnce()
{
    // A read inside a transaction met the loss, and its error was dealt with; the
    // transaction's work went with the connection, so the server coming back cannot save
    // it: the commit fails at once instead of waiting for the server.
    TestDatabase db;
    PgProxy proxy(qEnvironmentVariable("ZETTLIX_TEST_PGHOST"));
    auto session = std::make_shared<Session>(throughProxy(db, proxy));
    std::optional<EDBEngineError> commitError;
    QElapsedTimer committing;
    {
        Session::Transaction transaction(*session);
        session->noteWrite(u"notiz"_s);
        proxy.cut(true);
        const auto readError = errorOf([&] { session->changeCount(u"notiz"_s); });
        QVERIFY(readError);
        QVERIFY(!readError->repeatsOutage());
        committing.start();
        commitError = errorOf([&] { transaction.commit(); });
    }
    QVERIFY(commitError);
    QCOMPARE(commitError->errors().front().errorCode, EngineErrorCode::Unavailable);
    QVERIFY(commitError->repeatsOutage());
    QVERIFY2(committing.elapsed() < Session::OutagePatienceMs / 2,
             qPrintable(u"the commit waited %1 ms"_s.arg(committing.elapsed())));
    // The next command connects again.
    proxy.accept();
    QCOMPARE(session->changeCount(u"notiz"_s), 0);
}

void TestReconnect::aCommitWhoseAnswerWasLostIsAskedAfter_data()
{
    QTest::addColumn<int>("commit");
    QTest::addColumn<bool>("stored");
    QTest::newRow("the server committed") << int(PgProxy::Commit::LoseAnswer) << true;
    QTest::newRow("the server never heard") << int(PgProxy::Commit::Lose) << false;
}

void TestReconnect::aCommitWhoseAnswerWasLostIsAskedAfter()
{
    QFETCH(int, commit);
    QFETCH(bool, stored);
    TestDatabase db;
    PgProxy proxy(qEnvironmentVariable("ZETTLIX_TEST_PGHOST"));
    auto session = std::make_shared<Session>(throughProxy(db, proxy));
    TNotizDataModule module(session, u"anna"_s);
    proxy.setCommit(PgProxy::Commit(commit));
    const QString error = errorOfSaving(module, u"Unterwegs"_s);
    proxy.setCommit(PgProxy::Commit::Pass);
    QCOMPARE(TestDatabase::count(*db.open(), u"notiz"_s), stored ? 1 : 0);
    if (stored)
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(error.contains(u"nothing was written"_s), qPrintable(error));
    // The session goes on, on its new connection.
    module.SpeichernTable.cancel();
    TestDatabase::writeNote(module, QDateTime(QDate(2026, 12, 16), QTime(11, 0)), u"anna"_s,
                            u"Danach"_s, false);
    QCOMPARE(TestDatabase::count(*db.open(), u"notiz"_s), stored ? 2 : 1);
}

// After a crash the server may give out again the numbers of transactions it had not
// stored; asked of one of those, it answers that it was not stored, not with an error.
void TestReconnect::aTransactionACrashTookBackWasNotStored()
{
    TestDatabase db;
    auto session = db.open();
    QSqlQuery token = session->prepare(session->engine().transactionTokenSql());
    session->exec(token);
    QVERIFY(token.next());
    const quint64 now = token.value(0).toString().toULongLong();
    token.finish();
    QSqlQuery query = session->prepare(session->engine().transactionStatusSql());
    query.addBindValue(QString::number(now + 1000000));
    session->exec(query);
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), u"aborted"_s);
}

// The server crashes while a COMMIT is on its way: the transaction's work was never
// written to the disk, so the server, started again, gives its number to the next
// transaction, which commits. Asked after, that number reads as committed: the lost
// save must not be reported as stored.
void TestReconnect::aCommitLostInACrashIsNotTakenForAnother()
{
    TestDatabase db;
    PgProxy proxy(qEnvironmentVariable("ZETTLIX_TEST_PGHOST"));
    auto session = std::make_shared<Session>(throughProxy(db, proxy));
    TNotizDataModule module(session, u"anna"_s);
    // The server writes a transaction's work to the disk at its commit, or when its WAL
    // writer comes round (every 200 ms): held off here, so that the crash takes all of it.
    const auto reset = qScopeGuard([&] {
        db.runForeignSql(u"ALTER SYSTEM RESET wal_writer_delay"_s);
        db.runForeignSql(u"SELECT pg_reload_conf()"_s);
    });
    db.runForeignSql(u"ALTER SYSTEM SET wal_writer_delay = '10s'"_s);
    db.runForeignSql(u"SELECT pg_reload_conf()"_s);
    proxy.setCommit(PgProxy::Commit::Hold);
    std::unique_ptr<QThread> crash(QThread::create([&] {
        while (!proxy.held())
            QThread::msleep(10);
        // Nobody reaches the server through the proxy until others have written.
        proxy.refuse();
        TestDatabase::restartServer(u"immediate"_s);
        for (int i = 0; i < 2; ++i)
            db.runForeignSql(
                uR"(INSERT INTO notiz VALUES ('2026-12-16 11:00:0%1', 'bert', 'Danach', NULL, FALSE))"_s
                    .arg(i));
        proxy.setCommit(PgProxy::Commit::Pass);
        proxy.accept();
    }));
    crash->start();
    const QString error = errorOfSaving(module, u"Unterwegs"_s);
    crash->wait();
    auto check = db.open();
    QSqlQuery stored =
        check->prepare(u"SELECT count(*) FROM notiz WHERE \"Betref\" = 'Unterwegs'"_s);
    check->exec(stored);
    QVERIFY(stored.next());
    if (stored.value(0).toInt() == 0)
        QVERIFY2(!error.isEmpty(), "a save the crash took back was reported as stored");
    else
        QVERIFY2(error.isEmpty(), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"

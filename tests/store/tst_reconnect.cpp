#include "Errors.h"
#include "NotizDataModule.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QTcpServer>
#include <QTest>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TestDatabase;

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
};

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

    // One command meets the lost connection.
    try {
        module.TopicsQuery.close();
        module.TopicsQuery.param(0).setAsString(u"anna"_s);
        module.TopicsQuery.open();
        QFAIL("the lost connection went unnoticed");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.errors().front().errorCode, EngineErrorCode::Unavailable);
        QVERIFY2(e.message().startsWith(u"The connection to database \"Zettlix\""_s),
                 qPrintable(e.message()));
    }
    // The next works, the query prepared again on the new connection.
    module.TopicsQuery.close();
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

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"

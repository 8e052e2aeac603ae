#include "Errors.h"
#include "NotizDataModule.h"
#include "Session.h"
#include "TestDatabase.h"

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

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"

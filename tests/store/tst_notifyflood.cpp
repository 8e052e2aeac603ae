// A member fills the server's notification queue: a session of theirs listens inside an
// open transaction, so that nothing it was sent can be dropped, while another floods
// notifications until the queue (some 8 GB) is full. The notes must still be written;
// what went unannounced meanwhile is announced once the queue moves again.

#include "NotizDataModule.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTest>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TestDatabase;

namespace {

double queueUsage(Session& session)
{
    QSqlQuery query(session.database());
    if (!query.exec(u"SELECT pg_catalog.pg_notification_queue_usage()"_s) || !query.next())
        return -1;
    return query.value(0).toDouble();
}

// Sends notifications in ever smaller batches until not even one fits.
QString floodUntilFull(Session& session)
{
    QSqlQuery query(session.database());
    for (int batch = 100'000; batch >= 1;) {
        if (query.exec(u"SELECT pg_catalog.pg_notify('flood', repeat('x', 7900) || g) "
                       "FROM generate_series(1, %1) g"_s.arg(batch)))
            continue;
        if (batch == 1)
            return query.lastError().databaseText();
        batch /= 10;
    }
    return {};
}

} // namespace

class TestNotifyFlood : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notesAreWrittenWhileTheQueueIsFull();
};

void TestNotifyFlood::notesAreWrittenWhileTheQueueIsFull()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the notification queue: PostgreSQL only");
    const QStorageInfo disk(qEnvironmentVariable("ZETTLIX_TEST_PGHOST"));
    if (disk.bytesAvailable() < 12LL * 1024 * 1024 * 1024)
        QSKIP("the flood needs 12 GB free beside the test server's data");

    TestDatabase db;
    db.addMembers({u"anna"_s, u"bert"_s, u"mallory"_s});
    auto anna = db.openAs(u"anna"_s);
    auto bert = db.openAs(u"bert"_s);
    TNotizDataModule annasNotes(anna, u"anna"_s);
    QList<TableChange> seenByBert;
    auto watch =
        bert->watchTable(u"notiz"_s, [&](const TableChange& change) { seenByBert << change; });
    bert->checkForChanges(Session::Check::WhenHinted);

    auto stalled = db.openAs(u"mallory"_s);
    QVERIFY(TestDatabase::rawSql(*stalled, u"LISTEN flood"_s) >= 0);
    QVERIFY(TestDatabase::rawSql(*stalled, u"BEGIN"_s) >= 0);
    QVERIFY(TestDatabase::rawSql(*stalled, u"SELECT 1"_s) >= 0);
    {
        auto flooder = db.openAs(u"mallory"_s);
        const QString refusal = floodUntilFull(*flooder);
        QVERIFY2(refusal.contains(u"too many notifications"_s), qPrintable(refusal));
    }

    const QDateTime stamp(QDate(2026, 12, 16), QTime(9, 0));
    try {
        TestDatabase::writeNote(annasNotes, stamp, u"anna"_s, u"Während der Flut"_s, false);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }

    // The stalled session ends (its connection closes, or the server's timeout ends it):
    // the queue empties, and the next change announces everything since.
    stalled.reset();
    QTRY_VERIFY_WITH_TIMEOUT(queueUsage(*anna) < 0.5, 60'000);
    TestDatabase::writeNote(annasNotes, stamp.addSecs(60), u"anna"_s, u"Danach"_s, false);
    QTRY_VERIFY_WITH_TIMEOUT(
        (bert->checkForChanges(Session::Check::WhenHinted), !seenByBert.isEmpty()), 10'000);
    QVERIFY(seenByBert.front().foreign);
    QCOMPARE(TestDatabase::count(*bert, u"notiz"_s), 2);
}

QTEST_GUILESS_MAIN(TestNotifyFlood)
#include "tst_notifyflood.moc"

/*
 * Drives a TAenderungThread over the notiz table and records the calls of its OnChange handler.
 * Rows are written from outside, by foreign SQL or a second session, or through the session the
 * watcher shares; then the event loop is run so that the watched table can refresh. The tests
 * count the recorded calls: a foreign change must come through once, an own write not at all.
 * Refreshes need the event loop, so writes with no loop run between them fall into the same
 * refresh.
 */
#include "Application.h"
#include "EventLoop.h"
#include "NotizDataModule.h"
#include "Session.h"
#include "TAenderungThread.h"
#include "TRefresher.h"
#include "TSelfRefreshTable.h"
#include "TestDatabase.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QThread>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::runLoopFor;
using test::runLoopUntil;
using test::TestDatabase;

class TestAenderungThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void foreignChangesAreAnnouncedOnce_data();
    void foreignChangesAreAnnouncedOnce();
    void ownWritesAreNeverAnnounced();
    void foreignChangeBesideOwnWriteIsAnnounced_data();
    void foreignChangeBesideOwnWriteIsAnnounced();
    void severalRefreshesBeforeResumeMakeOne();
    void changeMarkedDuringDeliveryFollows();
    void terminateEndsAndFreesAtOnce();
    void anIdleWatcherLetsTheProgramSleep();

private:
    void startWatcher(bool resume = true);
    void foreignInsert();
    void ownInsert();

    std::unique_ptr<Application> m_app;
    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Session> m_session;
    // Becomes null when the watcher object is deleted, which is how the tests see that it is gone.
    QPointer<TAenderungThread> m_watcher;
    // One entry for each announcement, holding the thread in which the handler ran, so the list
    // tells both how often and where.
    QList<QThread*> m_callers;
    // Numbers the inserted subjects. Date and sender are fixed in each insert helper, so the
    // number alone keeps the keys apart.
    int m_n = 0;
};

// Runs before each data row as well, so every case starts with one note. The UPDATE and DELETE
// rows need it: on an empty table they would change nothing and no announcement would follow.
void TestAenderungThread::init()
{
    m_app = std::make_unique<Application>();
    m_db = std::make_unique<TestDatabase>();
    m_session = m_db->open();
    m_db->addNote(*m_session, u"notiz"_s, QDateTime(QDate(2026, 1, 1), QTime(8, 0)), u"a"_s, u"b"_s,
                  u"t"_s, false);
    m_callers.clear();
}

// The watcher works on the session, so it must be gone before the session and database are
// released. If the test has already ended it, the null pointer skips this step.
void TestAenderungThread::cleanup()
{
    if (m_watcher) {
        m_watcher->Terminate();
        QTRY_VERIFY(!m_watcher);
    }
    FreeRefresher();
    m_session.reset();
    m_db.reset();
    m_app.reset();
}

// The handler is bound before Resume(), so no announcement can come before there is something to
// record it. With resume false, a test can let changes pile up first.
void TestAenderungThread::startWatcher(bool resume)
{
    m_watcher = new TAenderungThread(m_session);
    m_watcher->OnChange = [this](QObject*) { m_callers.append(QThread::currentThread()); };
    if (resume)
        m_watcher->Resume();
}

void TestAenderungThread::foreignInsert()
{
    m_db->runForeignSql(
        uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'shell', 'f%1', 'x', FALSE))"_s.arg(
            ++m_n));
}

void TestAenderungThread::ownInsert()
{
    // As the notes window writes: through the shared session.
    Table table(*m_session);
    table.setTableName(u"notiz"_s);
    table.setKeyFields({u"Zeitmarke"_s, u"Absender"_s, u"Betref"_s});
    table.addField({u"Zeitmarke"_s, FieldType::DateTime, 0, true});
    table.addField({u"Absender"_s, FieldType::String, 150, true});
    table.addField({u"Betref"_s, FieldType::String, 50, true});
    table.addField({u"Privat"_s, FieldType::Boolean, 0, true});
    table.open();
    table.insert();
    table.fieldByName(u"Zeitmarke"_s).setAsDateTime(QDateTime(QDate(2026, 12, 15), QTime(11, 0)));
    table.fieldByName(u"Absender"_s).setAsString(u"me"_s);
    table.fieldByName(u"Betref"_s).setAsString(u"o%1"_s.arg(++m_n));
    table.fieldByName(u"Privat"_s).setAsBoolean(false);
    table.post();
    // Set before the event loop runs again, so the flag is already up when the refresh that finds
    // this write takes place.
    m_watcher->SetIgnoreNextChange(true);
}

void TestAenderungThread::foreignChangesAreAnnouncedOnce_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("otherSession");
    const QString insert =
        uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'you', 'neu', NULL, TRUE))"_s;
    const QString update = uR"(UPDATE notiz SET "Notiz" = 'anders')"_s;
    const QString remove = uR"(DELETE FROM notiz)"_s;
    QTest::newRow("insert by another program") << insert << false;
    QTest::newRow("change by another program") << update << false;
    QTest::newRow("delete by another program") << remove << false;
    QTest::newRow("insert by another session") << insert << true;
    QTest::newRow("change by another session") << update << true;
    QTest::newRow("delete by another session") << remove << true;
}

void TestAenderungThread::foreignChangesAreAnnouncedOnce()
{
    QFETCH(QString, sql);
    QFETCH(bool, otherSession);
    startWatcher();
    if (otherSession)
        m_db->open()->execSql(sql);
    else
        m_db->runForeignSql(sql);
    QVERIFY(runLoopUntil([&] { return !m_callers.isEmpty(); }, 3000));
    runLoopFor(1300); // a timer tick later: still once
    QCOMPARE(m_callers.size(), 1);
    QCOMPARE(m_callers.front(), QThread::currentThread());
}

void TestAenderungThread::ownWritesAreNeverAnnounced()
{
    startWatcher();
    int refreshes = 0;
    // The handler already on the table is kept and called after counting; replacing it outright
    // would cut off whatever it does at a refresh.
    const auto previous = m_watcher->WatchedTable().AfterRefresh;
    m_watcher->WatchedTable().AfterRefresh = [&, previous](Dataset& table) {
        ++refreshes;
        previous(table);
    };
    ownInsert();
    QVERIFY(runLoopUntil([&] { return refreshes > 0; }, 3000)); // the own write refreshes
    QVERIFY(!m_watcher->IgnoreNextChange());
    ownInsert();
    runLoopFor(1300);
    QVERIFY(m_callers.isEmpty());
}

void TestAenderungThread::foreignChangeBesideOwnWriteIsAnnounced_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("own write, then foreign change") << "own foreign";
    QTest::newRow("foreign change, then own write") << "foreign own";
    QTest::newRow("selection, then foreign change") << "select foreign";
}

void TestAenderungThread::foreignChangeBesideOwnWriteIsAnnounced()
{
    QFETCH(QString, order);
    startWatcher();
    // Both land before the same refresh: nothing runs the event loop in between.
    for (const QString& step : order.split(u' ')) {
        if (step == u"own")
            ownInsert();
        else if (step == u"select")
            m_watcher->SetIgnoreNextChange(true);
        else
            foreignInsert();
    }
    QVERIFY(runLoopUntil([&] { return !m_callers.isEmpty(); }, 3000));
    runLoopFor(300);
    QCOMPARE(m_callers.size(), 1);
}

void TestAenderungThread::severalRefreshesBeforeResumeMakeOne()
{
    startWatcher(false);
    int refreshes = 0;
    const auto previous = m_watcher->WatchedTable().AfterRefresh;
    m_watcher->WatchedTable().AfterRefresh = [&, previous](Dataset& table) {
        ++refreshes;
        previous(table);
    };
    for (int i = 1; i <= 3; ++i) {
        foreignInsert();
        // Waiting for the count to reach i after each insert forces three separate refreshes.
        // Without it the three rows could fall into one refresh, and the test would prove nothing
        // about merging.
        QVERIFY(runLoopUntil([&] { return refreshes == i; }, 3000));
    }
    QVERIFY(m_watcher->ChangePending());
    QVERIFY(m_callers.isEmpty());
    m_watcher->Resume();
    QVERIFY(runLoopUntil([&] { return !m_callers.isEmpty(); }, 3000));
    runLoopFor(300);
    QCOMPARE(m_callers.size(), 1);
}

void TestAenderungThread::changeMarkedDuringDeliveryFollows()
{
    startWatcher();
    bool inDelivery = false;
    // Replaces the handler from startWatcher(), so it records the thread itself. It runs the event
    // loop inside the announcement until the second change is pending. The second call returns
    // early, or each announcement would cause another insert.
    m_watcher->OnChange = [&](QObject*) {
        m_callers.append(QThread::currentThread());
        if (m_callers.size() > 1)
            return;
        // While the first change is being announced (a message box is open, say),
        // another one arrives and is refreshed.
        inDelivery = true;
        foreignInsert();
        QVERIFY(runLoopUntil([&] { return m_watcher->ChangePending(); }, 3000));
        inDelivery = false;
    };
    foreignInsert();
    QVERIFY(runLoopUntil([&] { return m_callers.size() >= 2; }, 5000));
    QVERIFY(!inDelivery);
    runLoopFor(300);
    QCOMPARE(m_callers.size(), 2);
}

void TestAenderungThread::terminateEndsAndFreesAtOnce()
{
    startWatcher();
    QTRY_VERIFY(m_watcher->isRunning());
    QElapsedTimer clock;
    clock.start();
    m_watcher->Terminate();
    QTRY_VERIFY(!m_watcher);
    QVERIFY(clock.elapsed() < 1000);
    // Nothing reaches a bound handler after the stop request.
    foreignInsert();
    runLoopFor(1300);
    QVERIFY(m_callers.isEmpty());
}

void TestAenderungThread::anIdleWatcherLetsTheProgramSleep()
{
    startWatcher();
    foreignInsert();
    QVERIFY(runLoopUntil([this] { return !m_callers.isEmpty(); }, 10000));
    // Nothing but the refresher's one tick a second may wake the main thread now.
    int wakes = 0;
    // awake is emitted when the dispatcher returns from waiting, so this counts how often the main
    // thread was woken. One tick a second gives about three in 3 s; a watcher waking it every 100
    // ms would add about 30 and break the limit of 20.
    const auto counting = connect(QAbstractEventDispatcher::instance(),
                                  &QAbstractEventDispatcher::awake, this, [&wakes] { ++wakes; });
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(counting);
    QVERIFY2(wakes <= 20, qPrintable(u"%1 wake-ups in 3 s"_s.arg(wakes)));
}

QTEST_GUILESS_MAIN(TestAenderungThread)
#include "tst_aenderungthread.moc"

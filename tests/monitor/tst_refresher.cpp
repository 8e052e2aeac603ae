/*
 * Checks how the global Refresher brings foreign changes into the open tables listed in
 * RefreshTables. RefreshTimerProc() only queues a changed table; idle() works off the queue and
 * also probes one table per round, while activate() checks and refreshes the tables at once. The
 * tests call these entry points by hand instead of waiting for the timer, and read the outcome
 * from a table that logs its refresh events.
 */
#include "Application.h"
#include "RecordingMessageService.h"
#include "Session.h"
#include "TRefresher.h"
#include "TSelfRefreshTable.h"
#include "TestDatabase.h"

#include <QTest>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TestDatabase;

namespace {

// A self-refreshing table that counts what happens to it.
class CountingTable : public TSelfRefreshTable
{
public:
    // number is what this table writes into the probes list. Several tables can share one list,
    // which then shows the order in which they were probed. The list is not owned and must outlive
    // the table; with null nothing is recorded.
    CountingTable(Session& session, QList<int>* probes = nullptr, int number = 0)
        : TSelfRefreshTable(session), m_probes(probes), m_number(number)
    {
        setTableName(u"notiz"_s);
        setKeyFields({u"Zeitmarke"_s, u"Absender"_s, u"Betref"_s});
        addField({u"Zeitmarke"_s, FieldType::DateTime, 0, true});
        addField({u"Absender"_s, FieldType::String, 150, true});
        addField({u"Betref"_s, FieldType::String, 50, true});
        // A completed refresh leaves "before" and "after", so two events stand for one refresh. A
        // test that replaces a hook loses that hook's entry.
        BeforeRefresh = [this](Dataset&) { events << u"before"_s; };
        AfterRefresh = [this](Dataset&) { events << u"after"_s; };
    }
    void CursorProbe() override
    {
        if (m_probes)
            m_probes->append(m_number);
        TSelfRefreshTable::CursorProbe();
    }
    QStringList events;

private:
    QList<int>* m_probes;
    int m_number;
};

} // namespace

class TestRefresher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void twoReportsMakeOneRefresh();
    void editedTableWaitsForBrowse();
    void raisingBeforeRefreshIsDropped();
    void closingDropsThePendingEntry();
    void idleProbesTablesInTurn();
    void activationChecksAllTables();
    void hooksChainAndComeBack();
    void selfRefreshCanBeSwitched();

private:
    void foreignChange();

    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Session> m_session;
    std::unique_ptr<Application> m_app;
    int m_changes = 0;
};

void TestRefresher::init()
{
    m_app = std::make_unique<Application>();
    m_db = std::make_unique<TestDatabase>();
    m_session = m_db->open();
    m_db->addNote(*m_session, u"notiz"_s, QDateTime(QDate(2026, 1, 1), QTime(8, 0)), u"a"_s, u"b"_s,
                  {}, false);
}

// The refresher goes first, while the application still exists, because freeing it gives the
// application its earlier handlers back.
void TestRefresher::cleanup()
{
    FreeRefresher();
    m_session.reset();
    m_db.reset();
    m_app.reset();
}

void TestRefresher::foreignChange()
{
    m_db->runForeignSql(
        uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'shell', 'n%1', NULL, FALSE))"_s.arg(
            ++m_changes));
}

void TestRefresher::twoReportsMakeOneRefresh()
{
    CountingTable table(*m_session);
    table.open();
    QVERIFY(Refresher);
    QCOMPARE(RefreshTables, QList<TSelfRefreshTable*>{&table});
    foreignChange();
    Refresher->RefreshTimerProc();
    foreignChange();
    Refresher->RefreshTimerProc();
    // Both reports concern the same table, so the second adds no further entry.
    QCOMPARE(Refresher->PendingTables().size(), 1);
    QVERIFY(table.events.isEmpty()); // the check only queues
    m_app->idle();
    QCOMPARE(table.events, (QStringList{u"before"_s, u"after"_s}));
    QVERIFY(table.RefreshHasForeignChange());
    QVERIFY(Refresher->PendingTables().isEmpty());
    m_app->idle();
    QCOMPARE(table.events.size(), 2);
}

void TestRefresher::editedTableWaitsForBrowse()
{
    CountingTable table(*m_session);
    table.open();
    table.edit();
    foreignChange();
    Refresher->RefreshTimerProc();
    m_app->idle();
    // A second idle round shows that the entry stays queued and is not dropped after one vain try.
    m_app->idle();
    QVERIFY(table.events.isEmpty());
    QCOMPARE(Refresher->PendingTables().size(), 1);
    table.cancel();
    m_app->idle();
    QCOMPARE(table.events, (QStringList{u"before"_s, u"after"_s}));
}

void TestRefresher::raisingBeforeRefreshIsDropped()
{
    test::RecordMessages boxes(*m_app);
    CountingTable table(*m_session);
    table.BeforeRefresh = [](Dataset&) { throw std::runtime_error("kaputt"); };
    table.open();
    foreignChange();
    Refresher->RefreshTimerProc();
    m_app->idle();
    // Empty because the throwing hook replaced the logging one and AfterRefresh was not reached.
    // The entry is gone too, so a failing hook is not tried again at every idle round.
    QVERIFY(table.events.isEmpty());
    QVERIFY(Refresher->PendingTables().isEmpty());
    QVERIFY(boxes->shown.isEmpty());
    // The foreign change is not lost: the next refresh still covers it.
    table.BeforeRefresh = nullptr;
    m_db->runForeignSql(u"DELETE FROM notiz WHERE \"Absender\" = 'nobody'"_s); // no change
    // The DELETE matches neither 'a' nor 'shell', so the refresh is queued by hand here. The
    // foreign change it then reports can only be the insert made before the exception.
    table.TableChanged({u"notiz"_s, false});
    m_app->idle();
    QVERIFY(table.RefreshHasForeignChange());
}

void TestRefresher::closingDropsThePendingEntry()
{
    CountingTable table(*m_session);
    table.open();
    foreignChange();
    Refresher->RefreshTimerProc();
    QCOMPARE(Refresher->PendingTables().size(), 1);
    table.close();
    // Closing takes the table out of both lists, so the entry queued before cannot lead to a
    // refresh, not even after the table is opened again.
    QVERIFY(Refresher->PendingTables().isEmpty());
    QVERIFY(RefreshTables.isEmpty());
    table.open();
    QCOMPARE(RefreshTables.size(), 1);
    QVERIFY(Refresher->PendingTables().isEmpty());
    m_app->idle();
    QVERIFY(table.events.isEmpty());
}

void TestRefresher::idleProbesTablesInTurn()
{
    QList<int> probes;
    CountingTable first(*m_session, &probes, 0);
    CountingTable second(*m_session, &probes, 1);
    CountingTable third(*m_session, &probes, 2);
    first.open();
    second.open();
    third.open();
    for (int i = 0; i < 5; ++i)
        m_app->idle();
    // Each idle round probes one table, starting with the one after table 0. After 1, 2, 0, 1, 2
    // the next turn is 0; then the edited table 1 uses up a round without a probe, and 2 follows.
    QCOMPARE(probes, (QList<int>{1, 2, 0, 1, 2}));

    // A table that is being edited is skipped, its turn still taken.
    probes.clear();
    second.edit();
    for (int i = 0; i < 3; ++i)
        m_app->idle();
    QCOMPARE(probes, (QList<int>{0, 2}));
    second.cancel();
}

void TestRefresher::activationChecksAllTables()
{
    QList<int> probes;
    int earlierActivations = 0;
    m_app->setOnActivate([&](QObject*) { ++earlierActivations; });
    CountingTable first(*m_session, &probes, 0);
    CountingTable second(*m_session, &probes, 1);
    first.open();
    second.open();
    foreignChange();
    m_app->activate();
    QCOMPARE(probes, (QList<int>{0, 1}));
    // Two events each without a call of idle(): activation has refreshed both tables before it
    // returns.
    QCOMPARE(first.events.size(), 2);
    QCOMPARE(second.events.size(), 2);
    QCOMPARE(earlierActivations, 1);
    m_app->deactivate();
    QVERIFY(!Refresher->AppActive());
    // Idle probing goes on while inactive.
    probes.clear();
    m_app->idle();
    QCOMPARE(probes.size(), 1);
}

void TestRefresher::hooksChainAndComeBack()
{
    int earlierIdle = 0;
    const IdleEvent earlier = [&](QObject*, bool&) { ++earlierIdle; };
    m_app->setOnIdle(earlier);
    int deactivations = 0;
    m_app->setOnDeactivate([&](QObject*) { ++deactivations; });
    {
        CountingTable table(*m_session);
        table.open();
        m_app->idle();
        QCOMPARE(earlierIdle, 1);
        m_app->deactivate();
        QCOMPARE(deactivations, 1);
    }
    // The refresher outlives its last table, until the end of the program.
    QVERIFY(Refresher);
    FreeRefresher();
    QVERIFY(!Refresher);
    bool done = true;
    // The installed handler is called directly first and must lead to the earlier one, giving 2;
    // then idle() reaches it the usual way, giving 3.
    m_app->onIdle()(nullptr, done);
    QCOMPARE(earlierIdle, 2);
    m_app->idle();
    QCOMPARE(earlierIdle, 3);
}

void TestRefresher::selfRefreshCanBeSwitched()
{
    CountingTable table(*m_session);
    table.open();
    QVERIFY(table.SelfRefreshStarted());
    // Switching acts on the open table. It leaves RefreshTables at once, so the timer check has
    // nothing to queue for the foreign insert, and switching on enters it again without reopening.
    table.SetSelfRefreshEnabled(false);
    QVERIFY(!table.SelfRefreshStarted());
    QVERIFY(RefreshTables.isEmpty());
    foreignChange();
    Refresher->RefreshTimerProc();
    QVERIFY(Refresher->PendingTables().isEmpty());
    table.SetSelfRefreshEnabled(true);
    QCOMPARE(RefreshTables.size(), 1);
}

QTEST_GUILESS_MAIN(TestRefresher)
#include "tst_refresher.moc"

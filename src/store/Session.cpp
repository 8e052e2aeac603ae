/*
 * Keeps one database connection usable and works out, for a watched table, whether a change came
 * from this session or from another. Statements pass through ensureConnected, which reopens a lost
 * connection; failures end in raise, which sets m_connectionLost so that the next command
 * reconnects. Within an outermost transaction, noteWrite records a table's change count before the
 * first write, and commitOutermost turns the counts before and after into ranges of own changes.
 * Checks compare the current counts with what each watch last saw, and deliver consults those
 * ranges before it calls back.
 */
#include "Session.h"

#include "Engine.h"
#include "Errors.h"
#include "PostgresEngine.h"
#include "SqliteEngine.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <utility>

namespace zettlix {

namespace {

std::unique_ptr<Engine> engineFor(const DatabaseLocation& location)
{
    if (location.kind == DatabaseLocation::Kind::Postgres)
        return std::make_unique<PostgresEngine>();
    return std::make_unique<SqliteEngine>();
}

QString nextConnectionName()
{
    // Qt's connection registry is keyed by name, so two sessions in one process, even on the same
    // database, need different names.
    static QAtomicInt counter;
    return QStringLiteral("zettlix-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

// The initialisers rely on the declaration order of the members: the engine is chosen from
// m_location, which has taken over the argument by then.
Session::Session(DatabaseLocation location)
    : m_location(std::move(location)), m_engine(engineFor(m_location)),
      m_connectionName(nextConnectionName())
{
    try {
        open();
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the registered name has to
        // be taken back here.
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
    // The hint timers use this object as their context, so it has to exist before hints are
    // started.
    m_hintContext = std::make_unique<QObject>();
    setChangeHints(true);
}

void Session::setChangeHints(bool enabled)
{
    if (enabled)
        m_engine->startChangeHints(*this, [this] { scheduleCheck(); });
    else
        m_engine->stopChangeHints();
}

void Session::scheduleCheck()
{
    // A commit is visible to this connection a moment after the engine's hint; several
    // hints in that moment make one check. Errors here are dropped: the timer of the
    // refresh machinery checks again.
    if (m_checkScheduled || m_watches.empty())
        return;
    m_checkScheduled = true;
    // A flood of hints (anybody may send notifications) costs at most a check every
    // MinHintSpacingMs.
    const qint64 since = m_lastHintCheck.isValid() ? m_lastHintCheck.elapsed() : MinHintSpacingMs;
    // If the last check was 20 ms ago, the delay is 50 - 20 = 30 ms. With no check yet, or one 200
    // ms ago, the difference is zero or negative and the floor of 2 ms applies.
    const int delay = int(std::max<qint64>(2, MinHintSpacingMs - since));
    QTimer::singleShot(delay, m_hintContext.get(), [this] {
        // Cleared before the check runs, so that a hint arriving during it can schedule another
        // one.
        m_checkScheduled = false;
        m_lastHintCheck.start();
        try {
            // Inside a transaction the check is skipped, not postponed: callbacks are not run in
            // the middle of a unit of work.
            if (m_depth == 0)
                checkForChanges();
        } catch (const std::exception&) {
        }
    });
}

Session::~Session()
{
    // Destroying the context cancels a pending single-shot timer, whose lambda would otherwise use
    // a session that is gone.
    m_hintContext.reset();
    m_engine.reset();
    if (m_depth > 0)
        rollbackOutermost();
    // A watch belongs to its caller and may outlive the session. With a null pointer its
    // destructor leaves the session's list alone.
    for (TableWatch* watch : m_watches)
        watch->m_session = nullptr;
    // Qt wants no query or QSqlDatabase handle left on a connection when it is removed. Hence the
    // kept statements go first, and the inner scope ends the local handle before removeDatabase.
    m_kept.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::shared_ptr<Session> Session::forAlias(const QString& alias)
{
    // Main thread only, like everything that uses the database.
    static std::map<QString, std::weak_ptr<Session>> sessions;
    // The map holds weak pointers, so a session closes with its last user. An expired or new entry
    // locks to null, and a fresh session then takes its place.
    if (auto existing = sessions[alias].lock())
        return existing;
    auto session = std::make_shared<Session>(AliasConfig::resolve(alias));
    sessions[alias] = session;
    return session;
}

void Session::open()
{
    // A null result means that the engine uses one of Qt's installed drivers by name, and only
    // then is its availability checked. addDatabase takes ownership of a driver handed to it.
    QSqlDriver* ownDriver = m_engine->createDriver();
    if (!ownDriver && !QSqlDatabase::isDriverAvailable(m_engine->driverName()))
        throw EDatabaseError(
            QStringLiteral("Cannot open %1: the Qt database driver %2 is not installed")
                .arg(m_location.describe(), m_engine->driverName()));
    QSqlDatabase db = ownDriver
                          ? QSqlDatabase::addDatabase(ownDriver, m_connectionName)
                          : QSqlDatabase::addDatabase(m_engine->driverName(), m_connectionName);
    m_engine->prepareConnection(db, m_location);
    if (!db.open()) {
        // The driver may repeat the connection parameters, a password among them.
        const QString driverText = m_location.withoutSecrets(db.lastError().text());
        throw EDBEngineError(
            QStringLiteral("Cannot open %1: %2")
                .arg(m_location.describe(), m_engine->openFailure(driverText, m_location)),
            {{EngineErrorCode::Unavailable, driverText}});
    }
    try {
        // A failure here gets the same "Cannot open" prefix as a failed open, while the error
        // codes are passed on unchanged for callers that test them.
        m_engine->afterOpen(*this);
    } catch (const EDBEngineError& e) {
        throw EDBEngineError(
            QStringLiteral("Cannot open %1: %2").arg(m_location.describe(), e.message()),
            e.errors());
    }
}

QSqlDatabase Session::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void Session::ensureConnected() const
{
    // A connection the server closed while nothing ran is known to be gone: no statement
    // needs to fail on it first.
    if (!m_connectionLost && m_depth == 0 &&
        m_engine->connectionBroken(*const_cast<Session*>(this)))
        m_connectionLost = true;
    // The engine is asked about a broken connection only outside a transaction; within one, a loss
    // shows when a statement fails. The flag can also have been set earlier by raise.
    if (m_connectionLost)
        reconnectPatiently();
}

void Session::reconnectPatiently() const
{
    QElapsedTimer waited;
    waited.start();
    // The pauses run 100, 200, 400, 800 and then 1000 ms. With a patience of 5000 ms and attempts
    // that take no time, the pauses add up to 4500 ms before another 1000 would exceed the limit.
    // With a patience of 0 the first failure is final.
    for (int pause = 100;; pause = std::min(2 * pause, 1000)) {
        try {
            const_cast<Session*>(this)->reconnect();
            return;
        } catch (const EDBEngineError& e) {
            const bool unavailable = !e.errors().isEmpty() &&
                                     e.errors().front().errorCode == EngineErrorCode::Unavailable;
            // An open transaction's work went with the connection: a server that comes
            // back does not bring it back.
            if (!unavailable || m_depth > 0)
                throw;
            if (waited.elapsed() + pause > m_patienceMs)
                throw outage(e.message());
        }
        QThread::msleep(ulong(pause));
    }
}

EDBEngineError Session::outage(QString message) const
{
    EDBEngineError error(message, {{EngineErrorCode::Unavailable, message}});
    // The first outage error carries false and later ones true, until a successful reconnect
    // resets the flag.
    error.setRepeatsOutage(std::exchange(m_outageReported, true));
    return error;
}

bool Session::repeatable(const QString& sql) const
{
    // Outside a transaction, what only reads or starts one did nothing yet that a second
    // run on the new connection could do twice.
    if (m_depth > 0)
        return false;
    // The prefix is compared after trimming and upper-casing, so "  select tbl" counts as a read.
    // A statement that starts otherwise, such as one with WITH, is not repeated.
    const QString start = sql.trimmed().left(8).toUpper();
    return start.startsWith(u"SELECT") || start.startsWith(u"BEGIN") || start.startsWith(u"SET ") ||
           start.startsWith(u"SHOW ");
}

// transactionOver is for settleLostCommit: m_depth still counts the open scope there, but the
// transaction has ended on the server, so a new connection may be made.
void Session::reconnect(bool transactionOver)
{
    // Inside a transaction the work so far is gone with the connection: that command
    // fails, and the transaction's scope rolls back what is left of it.
    if (m_depth > 0 && !transactionOver)
        throw outage(QStringLiteral("The connection to %1 was lost").arg(m_location.describe()));
    // Kept statements are dropped as the next one is asked for (the generation changes):
    // one may be in the middle of its command now.
    QSqlDatabase db = database();
    db.close();
    m_engine->prepareConnection(db, m_location);
    if (!db.open()) {
        // The driver may repeat the connection parameters, a password among them.
        const QString driverText = m_location.withoutSecrets(db.lastError().text());
        throw EDBEngineError(
            QStringLiteral("Cannot reach %1: %2")
                .arg(m_location.describe(), m_engine->openFailure(driverText, m_location)),
            {{EngineErrorCode::Unavailable, driverText}});
    }
    // Cleared before afterOpen, which is handed this session: a statement run through it calls
    // ensureConnected, and that would start another reconnect if the flag were still set.
    m_connectionLost = false;
    m_outageReported = false;
    ++m_generation;
    m_engine->afterOpen(*this);
    // The hints were set up for the connection just replaced, so they are stopped first and then
    // started on the new one.
    m_engine->stopChangeHints();
    setChangeHints(true);
}

QSqlQuery Session::prepare(const QString& sql) const
{
    ensureConnected();
    QSqlQuery query(database());
    if (!query.prepare(sql))
        raise(query.lastError());
    return query;
}

QSqlQuery& Session::prepareKept(const QString& sql) const
{
    // Has to come before the lookup: a reconnect raises m_generation, and the cache must be asked
    // with the new number to prepare the statement afresh.
    ensureConnected();
    return m_kept.get(sql, m_generation, [this, &sql] { return prepare(sql); });
}

// A failed statement gets one second run, and only if it is repeatable and the failure means a
// lost connection. Anything else, and a failure of the second run, goes to raise.
void Session::exec(QSqlQuery& query) const
{
    if (query.exec())
        return;
    const QSqlError error = query.lastError();
    if (!repeatable(query.lastQuery()) ||
        (m_engine->engineCode(error) != EngineErrorCode::Unavailable && database().isOpen()))
        raise(error);
    // Setting the flag makes the prepare below reconnect first, waiting as long as the patience
    // allows.
    m_connectionLost = true;
    QSqlQuery again = prepare(query.lastQuery());
    again.setForwardOnly(query.isForwardOnly());
    // The new query knows nothing of the old one's bindings, so the values are carried over by
    // position.
    for (const QVariant& value : query.boundValues())
        again.addBindValue(value);
    if (!again.exec())
        raise(again.lastError());
    // The caller goes on reading from its own query object, so the repeated one, with its rows,
    // has to take its place.
    query = std::move(again);
}

// Follows the same repeat rule as exec, for text without bound values. Transaction sends its BEGIN
// through here while m_depth is still 0, so a BEGIN that meets a lost connection can be repeated.
void Session::execSql(const QString& sql) const
{
    ensureConnected();
    QSqlQuery query(database());
    if (query.exec(sql))
        return;
    const QSqlError error = query.lastError();
    if (!repeatable(sql) ||
        (m_engine->engineCode(error) != EngineErrorCode::Unavailable && database().isOpen()))
        raise(error);
    m_connectionLost = true;
    ensureConnected();
    QSqlQuery again(database());
    if (!again.exec(sql))
        raise(again.lastError());
}

void Session::raise(const QSqlError& error) const
{
    int code = m_engine->engineCode(error);
    // A connection the server dropped: the engine says so, or the driver has closed it.
    // A connection that could only read is opened anew by the next command: by then the
    // user may write again.
    if (code == EngineErrorCode::ReadOnly) {
        m_connectionLost = true;
        throw EDBEngineError(DataMessages::readOnlyDatabase(m_location.describe()),
                             {{code, error.text()}});
    }
    // A closed driver counts as an outage whatever code the engine gave, since callers such as
    // reconnectPatiently and commitOutermost recognise one by Unavailable alone.
    if (code == EngineErrorCode::Unavailable || !database().isOpen()) {
        m_connectionLost = true;
        code = EngineErrorCode::Unavailable;
    }
    QString message = m_location.withoutSecrets(
        error.databaseText().isEmpty() ? error.text() : error.databaseText());
    if (code == EngineErrorCode::KeyViolation)
        message = QStringLiteral("Key violation");
    else if (code == EngineErrorCode::Locked)
        message = DataMessages::locked();
    else if (code == EngineErrorCode::RecordChanged)
        message = DataMessages::recordChanged();
    if (m_connectionLost)
        throw outage(QStringLiteral("The connection to %1 was lost; the next command connects "
                                    "again")
                         .arg(m_location.describe()));
    throw EDBEngineError(message, {{code, message}});
}

Session::Transaction::Transaction(Session& session)
    : m_session(session), m_outermost(session.m_depth == 0)
{
    // The outermost scope does all this before m_depth is raised, because reconnecting and
    // repeating are allowed at depth 0 only. If a step throws, the destructor does not run and the
    // depth is still right.
    if (m_outermost) {
        m_session.checkWritable();
        m_session.execSql(m_session.m_engine->beginSql());
        m_session.m_rollbackOnly = false;
        m_session.m_countsBefore.clear();
    }
    ++m_session.m_depth;
}

Session::Transaction::~Transaction()
{
    // Lowered in any case, as the constructor raised it. An inner scope left without commit cannot
    // undo just its own part, so it marks the whole transaction, and the outermost commit then
    // refuses.
    --m_session.m_depth;
    if (m_done)
        return;
    if (m_outermost)
        m_session.rollbackOutermost();
    else
        m_session.m_rollbackOnly = true;
}

void Session::Transaction::commit()
{
    if (m_done)
        return;
    if (m_outermost) {
        if (m_session.m_rollbackOnly)
            throw EDatabaseError(QStringLiteral("The transaction was rolled back"));
        // If this throws, m_done stays false and the destructor rolls back. An inner scope's
        // commit sends nothing to the database and only sets m_done.
        m_session.commitOutermost();
    }
    m_done = true;
}

Session::ReadSnapshot::ReadSnapshot(Session& session) : m_session(session)
{
    if (session.inTransaction())
        return;
    session.execSql(session.m_engine->beginReadSql());
    m_begun = true;
    // Counting as a transaction stops exec from repeating a read on a new connection, which would
    // mix two states of the database in one snapshot.
    ++session.m_depth;
}

Session::ReadSnapshot::~ReadSnapshot()
{
    if (!m_begun)
        return;
    --m_session.m_depth;
    // Nothing was written: ending it either way is the same, and never throws.
    QSqlQuery query(m_session.database());
    query.exec(QStringLiteral("ROLLBACK"));
}

void Session::commitOutermost()
{
    if (!m_countsBefore.empty())
        m_engine->endWriting(*this);
    // Read before COMMIT, while the transaction still covers the tables noted by noteWrite. Read
    // afterwards, the counts could include another session's commits and pass them off as own.
    std::map<QString, qint64> after;
    for (const auto& [table, before] : m_countsBefore)
        after[table] = changeCount(table);
    QString token;
    // The token has to be fetched before COMMIT, as it is the only means of asking about the
    // transaction later. Without one, a lost commit is simply reported as an error.
    if (!m_countsBefore.empty() && !m_engine->transactionTokenSql().isEmpty()) {
        QSqlQuery query = prepare(m_engine->transactionTokenSql());
        exec(query);
        token = query.next() ? query.value(0).toString() : QString();
    }
    try {
        execSql(QStringLiteral("COMMIT"));
    } catch (const EDBEngineError& e) {
        if (token.isEmpty() || e.errors().isEmpty() ||
            e.errors().front().errorCode != EngineErrorCode::Unavailable)
            throw;
        // The commit may have reached the server before the connection went: asked, never
        // guessed.
        settleLostCommit(token);
    }
    // Reached only once the commit is known to have succeeded. If a table stood at 7 when first
    // noted and at 10 now, the range (7, 10] is stored; an unchanged count stores nothing.
    for (const auto& [table, before] : m_countsBefore)
        if (after[table] > before) {
            m_ownChanges[table].emplace_back(before, after[table]);
            m_ownCommitSinceCheck = true;
            pruneOwnChanges(table);
        }
    m_countsBefore.clear();
}

// Returning normally means that the change was stored, and commitOutermost goes on as after a
// plain COMMIT. While the status is "in progress", the question is asked again after a pause.
void Session::settleLostCommit(const QString& token)
{
    QElapsedTimer waited;
    waited.start();
    for (int pause = 100;; pause = std::min(2 * pause, 1000)) {
        try {
            reconnect(true);
            QSqlQuery query = prepare(m_engine->transactionStatusSql());
            query.addBindValue(token);
            exec(query);
            const QString status = query.next() ? query.value(0).toString() : QString();
            if (status == u"committed")
                return;
            if (status == u"unknown")
                throw outage(QStringLiteral("The connection to %1 was lost while the change was "
                                            "being stored, and the server has started anew "
                                            "since, or another has taken its place: whether the "
                                            "change was stored cannot be told; look whether it "
                                            "is there")
                                 .arg(m_location.describe()));
            if (status != u"in progress")
                throw outage(QStringLiteral("The connection to %1 was lost before the change "
                                            "was stored; nothing was written")
                                 .arg(m_location.describe()));
        } catch (const EDBEngineError& e) {
            // Only a connection that is still lost leads to another attempt. The outage errors
            // thrown above for a final status also carry Unavailable, but by then reconnect has
            // cleared m_connectionLost, so they pass through.
            if (e.errors().isEmpty() ||
                e.errors().front().errorCode != EngineErrorCode::Unavailable || !m_connectionLost)
                throw;
        }
        if (waited.elapsed() + pause > m_patienceMs)
            break;
        QThread::msleep(ulong(pause));
    }
    throw outage(QStringLiteral("The connection to %1 was lost while the change was being "
                                "stored; whether it was stored can be told only when the server "
                                "answers again")
                     .arg(m_location.describe()));
}

void Session::rollbackOutermost() noexcept
{
    // Goes straight to the database without ensureConnected: a new connection would have nothing
    // to roll back. The result is ignored because destructors call this.
    QSqlQuery query(database());
    query.exec(QStringLiteral("ROLLBACK"));
    m_countsBefore.clear();
    m_rollbackOnly = false;
}

void Session::noteWrite(const QString& table)
{
    Q_ASSERT(m_depth > 0);
    if (m_countsBefore.count(table))
        return;
    // An empty map marks the first write of the transaction, so beginWriting runs once, before the
    // first counter is read.
    if (m_countsBefore.empty())
        m_engine->beginWriting(*this);
    QSqlQuery& query = prepareKept(m_engine->lockCounterSql());
    query.addBindValue(table);
    exec(query);
    // The count must be taken before the write itself, or the own range would start too late and
    // the change look foreign. A table without a counter row starts at 0.
    m_countsBefore[table] = query.next() ? query.value(0).toLongLong() : 0;
    // The statement stays in m_kept, so its result set is closed here instead of staying open
    // until the next use.
    query.finish();
}

void Session::noteWrites(QStringList tables)
{
    // A table named twice does no harm: noteWrite returns at once for one already recorded.
    tables.sort();
    for (const QString& table : std::as_const(tables))
        noteWrite(table);
}

qint64 Session::changeCount(const QString& table) const
{
    QSqlQuery query = prepare(QStringLiteral("SELECT seq FROM zettlix_changes WHERE tbl = ?"));
    query.addBindValue(table);
    exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

Session::TableWatch::TableWatch(Session& session, QString table, ChangeCallback callback,
                                qint64 seen)
    : m_session(&session), m_table(std::move(table)), m_callback(std::move(callback)), m_seen(seen)
{}

Session::TableWatch::~TableWatch()
{
    if (!m_session)
        return;
    auto& watches = m_session->m_watches;
    watches.erase(std::remove(watches.begin(), watches.end(), this), watches.end());
    // Pruned after the removal, since this watch may have been the one holding old ranges back.
    m_session->pruneOwnChanges(m_table);
}

std::unique_ptr<Session::TableWatch> Session::watchTable(const QString& table,
                                                         ChangeCallback callback)
{
    // The watch starts from the current count, so earlier changes are not reported to it. The
    // session keeps only a raw pointer, which the watch's destructor removes.
    std::unique_ptr<TableWatch> watch(
        new TableWatch(*this, table, std::move(callback), changeCount(table)));
    m_watches.push_back(watch.get());
    return watch;
}

void Session::checkWritable()
{
    ensureConnected();
    // Not even later: the new file may be joined by side files of the old one, which
    // SQLite would apply to it.
    if (const QString lost = m_engine->lostDatabase(*this); !lost.isEmpty())
        throw EDBEngineError(lost, {{EngineErrorCode::Unavailable, lost}});
    if (m_engine->mayNowWrite(*this)) {
        // Marking the connection as lost is how a reopen is forced. It happens before BEGIN, while
        // no transaction could be lost by it.
        m_connectionLost = true;
        ensureConnected();
    }
}

namespace {

// What the timer asks runs without waiting for a lost connection, and its errors reach
// nobody: the outage is still to be reported to the user once.
class BackgroundWork
{
public:
    BackgroundWork(int& patienceMs, bool& outageReported, const bool& connectionLost)
        : m_patienceMs(patienceMs), m_savedPatienceMs(std::exchange(patienceMs, 0)),
          m_outageReported(outageReported), m_savedReported(outageReported),
          m_connectionLost(connectionLost)
    {}
    ~BackgroundWork()
    {
        m_patienceMs = m_savedPatienceMs;
        // An outage already reported stays so only while it lasts. If the background work
        // reconnected, the flag ends as false and the next outage counts as new.
        m_outageReported = m_savedReported && m_connectionLost;
    }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

private:
    int& m_patienceMs;
    int m_savedPatienceMs;
    bool& m_outageReported;
    bool m_savedReported;
    const bool& m_connectionLost;
};

} // namespace

void Session::checkForChanges(Check check)
{
    if (m_watches.empty())
        return;
    const BackgroundWork background(m_patienceMs, m_outageReported, m_connectionLost);
    // An own commit also calls for reading the counters, because watches are told of own changes
    // too.
    if (check == Check::WhenHinted && !m_ownCommitSinceCheck &&
        !m_engine->othersMayHaveCommitted(*this))
        return;
    m_ownCommitSinceCheck = false;
    QSqlQuery query = prepare(QStringLiteral("SELECT tbl, seq FROM zettlix_changes"));
    exec(query);
    std::map<QString, qint64> counts;
    while (query.next())
        counts[query.value(0).toString()] = query.value(1).toLongLong();
    // Ended before deliver, whose callbacks may run statements on this same connection.
    query.finish();
    deliver(counts);
}

void Session::probe(const QString& table)
{
    // Runs at every idle moment: a question to the server here would itself end the idle
    // state (its answer wakes the event loop), so only what the engine hinted is asked.
    if (!m_ownCommitSinceCheck && !m_engine->changeHinted(*this))
        return;
    const BackgroundWork background(m_patienceMs, m_outageReported, m_connectionLost);
    // m_ownCommitSinceCheck is left set, as only one table's counter is read and other tables may
    // still have own changes to report.
    deliver({{table, changeCount(table)}});
}

void Session::deliver(const std::map<QString, qint64>& counts)
{
    // Newest registration first; a callback may end registrations meanwhile.
    const std::vector<TableWatch*> watches(m_watches.rbegin(), m_watches.rend());
    for (TableWatch* watch : watches) {
        // Compares pointers only, so a watch destroyed by an earlier callback is skipped without
        // being touched.
        if (std::find(m_watches.begin(), m_watches.end(), watch) == m_watches.end())
            continue;
        const auto count = counts.find(watch->m_table);
        if (count == counts.end() || count->second == watch->m_seen)
            continue;
        const TableChange change{watch->m_table,
                                 !ownChangesCover(watch->m_table, watch->m_seen, count->second)};
        // Updated before the callback, so that a check started from within it does not report the
        // same change again. The foreign flag above needs the old value.
        watch->m_seen = count->second;
        watch->m_callback(change);
    }
    for (const auto& [table, count] : counts)
        pruneOwnChanges(table);
}

bool Session::ownChangesCover(const QString& table, qint64 from, qint64 to) const
{
    if (to < from)
        return false; // the counter went back: the database was replaced
    const auto found = m_ownChanges.find(table);
    if (found == m_ownChanges.end())
        return from == to;
    std::vector<std::pair<qint64, qint64>> ranges = found->second;
    std::sort(ranges.begin(), ranges.end());
    // From 4 to 9 with own ranges (4, 6] and (6, 9], covered goes to 6 and then 9, so all of it is
    // own. With (4, 6] and (7, 9] the gap stops the loop at 6, and count 7 must be another
    // session's.
    qint64 covered = from;
    for (const auto& [start, end] : ranges) {
        if (start > covered)
            break;
        covered = std::max(covered, end);
    }
    return covered >= to;
}

void Session::pruneOwnChanges(const QString& table)
{
    auto found = m_ownChanges.find(table);
    if (found == m_ownChanges.end())
        return;
    // With no watch left on the table the maximum stays, and all its ranges go. Otherwise a range
    // goes once each watch has seen its end: at an oldest count of 6, (4, 6] is dropped and (4, 9]
    // kept.
    qint64 oldest = std::numeric_limits<qint64>::max();
    for (const TableWatch* watch : m_watches)
        if (watch->m_table == table)
            oldest = std::min(oldest, watch->m_seen);
    auto& ranges = found->second;
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(),
                                [oldest](const auto& range) { return range.second <= oldest; }),
                 ranges.end());
}

} // namespace zettlix

#pragma once

#include "DatabaseLocation.h"
#include "Errors.h"
#include "StatementCache.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zettlix {

class Engine;

// A change of a watched table: which table, and whether another session committed (at
// least part of) it. Own writes are reported too, as not foreign.
struct TableChange
{
    QString table;
    bool foreign = false;
};

// One connection to the database behind an alias, used by the main thread only. The
// program keeps one session per alias (forAlias), so that it can tell its own commits
// from everybody else's: triggers count every change of a table in the database itself,
// and the session remembers which counts its own transactions produced.
class Session
{
public:
    using ChangeCallback = std::function<void(const TableChange&)>;

    // Opens the database; creates the schema on first use. Throws EDatabaseError.
    explicit Session(DatabaseLocation location);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The program's session on an alias, opened on first use and shared while used.
    static std::shared_ptr<Session> forAlias(const QString& alias);

    const DatabaseLocation& location() const { return m_location; }
    Engine& engine() const { return *m_engine; }
    QSqlDatabase database() const;

    // How long a command waits for a lost connection to come back (a server restart)
    // before it gives up.
    static constexpr int OutagePatienceMs = 5000;

    // Statements reconnect first when the connection was lost, waiting for the server a
    // few seconds; a read outside a transaction that meets the loss is run again on the
    // new connection. A transaction that met it fails; a commit whose answer was lost is
    // asked after, and reported as stored or not.
    QSqlQuery prepare(const QString& sql) const;
    // The same, for a statement run again and again (a save's): prepared once per
    // connection and kept by the session. Valid until the next call; a statement whose
    // rows were read is finish()ed by its user.
    QSqlQuery& prepareKept(const QString& sql) const;
    void ensureConnected() const;
    // Executes a prepared query; throws EDBEngineError on failure.
    void exec(QSqlQuery& query) const;
    void execSql(const QString& sql) const;
    [[noreturn]] void raise(const QSqlError& error) const;

    // A transaction scope: commits on commit(), rolls back when left without it. A scope
    // opened inside another joins it.
    class Transaction
    {
    public:
        explicit Transaction(Session& session);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        void commit();

    private:
        Session& m_session;
        bool m_outermost;
        bool m_done = false;
    };
    bool inTransaction() const { return m_depth > 0; }

    // Several reads that see one state of the database, as one read-only transaction.
    // Inside a transaction already open, the reads are simply part of it.
    class ReadSnapshot
    {
    public:
        explicit ReadSnapshot(Session& session);
        ~ReadSnapshot();
        ReadSnapshot(const ReadSnapshot&) = delete;
        ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    private:
        Session& m_session;
        bool m_begun = false;
    };
    // Called inside a transaction before its first write to a table.
    void noteWrite(const QString& table);
    // The same for several tables at once, taken in the order of their names: writers
    // of several tables then never wait for each other in a circle.
    void noteWrites(QStringList tables);

    // A registration of a table-changed callback. Callbacks registered later for the same
    // table are called first; destroying the registration ends it.
    class TableWatch
    {
    public:
        ~TableWatch();
        TableWatch(const TableWatch&) = delete;
        TableWatch& operator=(const TableWatch&) = delete;
        const QString& table() const { return m_table; }

    private:
        friend class Session;
        TableWatch(Session& session, QString table, ChangeCallback callback, qint64 seen);

        Session* m_session;
        QString m_table;
        ChangeCallback m_callback;
        qint64 m_seen;
    };
    std::unique_ptr<TableWatch> watchTable(const QString& table, ChangeCallback callback);

    // The engine-wide check: reports the changes of every watched table. The timer's
    // check reads the counters only where the engine says others may have committed;
    // one asked for now always reads them.
    enum class Check
    {
        WhenHinted,
        Now,
    };
    void checkForChanges(Check check = Check::Now);
    // The cheap probe of one table.
    void probe(const QString& table);

    qint64 changeCount(const QString& table) const;

    // Whether the connection broke; the next command connects again.
    bool connectionLost() const { return m_connectionLost; }

    // Counts the connections made; a statement prepared on an earlier one is prepared again.
    int generation() const { return m_generation; }

    // Whether the engine's hints trigger a check at once (on by default); without them
    // only the refresh machinery's timer finds changes.
    void setChangeHints(bool enabled);

private:
    void scheduleCheck();
    void checkWritable();
    void reconnect(bool transactionOver = false);
    void reconnectPatiently() const;
    EDBEngineError outage(QString message) const;
    bool repeatable(const QString& sql) const;
    void settleLostCommit(const QString& token);

    void open();
    void commitOutermost();
    void rollbackOutermost() noexcept;
    void deliver(const std::map<QString, qint64>& counts);
    bool ownChangesCover(const QString& table, qint64 from, qint64 to) const;
    void pruneOwnChanges(const QString& table);

    DatabaseLocation m_location;
    std::unique_ptr<Engine> m_engine;
    QString m_connectionName;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    std::map<QString, qint64> m_countsBefore; // tables written in the open transaction
    // Ranges (from, to] of change counts that this session's commits produced.
    std::map<QString, std::vector<std::pair<qint64, qint64>>> m_ownChanges;
    bool m_ownCommitSinceCheck = false;
    std::vector<TableWatch*> m_watches;
    std::unique_ptr<QObject> m_hintContext;
    bool m_checkScheduled = false;
    static constexpr qint64 MinHintSpacingMs = 50;
    QElapsedTimer m_lastHintCheck;
    mutable bool m_connectionLost = false;
    // Whether this outage was reported once already; the next connection ends it.
    mutable bool m_outageReported = false;
    // How long a statement waits for the connection to come back; the timer's checks
    // do not wait.
    mutable int m_patienceMs = OutagePatienceMs;
    int m_generation = 0;
    mutable StatementCache m_kept;
};

} // namespace zettlix

#pragma once

#include "Engine.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

namespace zettlix {

// A PostgreSQL database that the workgroup shares. The alias names it by libpq
// connection parameters or a service; passwords stay with libpq (~/.pgpass, a service
// file, peer authentication). Other sessions' commits are announced by NOTIFY.
class PostgresEngine final : public Engine
{
public:
    static constexpr int SchemaVersion = 3;
    // The journal's rules that tell every change a user may see, as their comment says.
    static constexpr int CompleteJournalRules = 2;
    static constexpr const char* Channel = "zettlix_changes";
    // How long libpq waits for a server to answer a connection, unless the alias says.
    static constexpr int ConnectTimeoutSeconds = 10;
    // While the connection is lost, the pauses between attempts grow up to this.
    static constexpr int MaxRetryPauseMs = 30000;

    QString driverName() const override { return QStringLiteral("ZETTLIX_PG"); }
    QSqlDriver* createDriver() const override;
    void prepareConnection(QSqlDatabase& db, const DatabaseLocation& location) override;
    void afterOpen(Session& session) override;
    QString openFailure(const QString& driverText, const DatabaseLocation& location) const override;
    QString beginSql() const override { return QStringLiteral("BEGIN"); }
    // Where the server's rules journal a note that leaves the others' view (rules 2 on).
    bool journalShowsEveryChange() const override { return m_journalComplete; }
    QString beginReadSql() const override
    {
        return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    // An entry's number is drawn when its transaction writes, not when it commits; one
    // that took its number a minute ago has committed or gone.
    QString settledJournalSql() const override
    {
        return QStringLiteral(
            "SELECT id FROM zettlix_journal WHERE at < pg_catalog.timezone('UTC', "
            "pg_catalog.now()) - interval '60 seconds' ORDER BY id DESC LIMIT 1");
    }
    QString lockCounterSql() const override;
    bool mayWriteForEveryone(Session& session) const override;
    QString storedColumn(const QString& column, FieldType type) const override;
    QString nullSafeEquality() const override { return QStringLiteral(" IS NOT DISTINCT FROM "); }
    // The size as stored, which the server knows without unpacking the value.
    QString presenceOf(const QString& column) const override
    {
        return QStringLiteral("CASE WHEN %1 IS NULL THEN -1 ELSE pg_catalog.octet_length(%1) END")
            .arg(column);
    }
    bool connectionBroken(Session& session) const override;
    // The transaction's number, and when the server that gave it started.
    QString transactionTokenSql() const override
    {
        return QStringLiteral("SELECT CAST(pg_catalog.pg_current_xact_id() AS text) || ' ' || "
                              "CAST(EXTRACT(epoch FROM pg_catalog.pg_postmaster_start_time()) "
                              "AS text)");
    }
    // A number the server has not given yet belongs to a transaction that a crash took
    // back before it was stored; the server would refuse to be asked of it. A server that
    // started anew since (after a crash, or a standby promoted in its place) may have
    // given the number of a transaction it never had to another one, which committed: a
    // commit told there proves nothing.
    QString transactionStatusSql() const override
    {
        return QStringLiteral(
            "SELECT CASE WHEN t.id >= "
            "pg_catalog.pg_snapshot_xmax(pg_catalog.pg_current_snapshot()) THEN 'aborted' "
            "WHEN pg_catalog.pg_xact_status(t.id) = 'committed' AND t.started <> "
            "CAST(EXTRACT(epoch FROM pg_catalog.pg_postmaster_start_time()) AS text) "
            "THEN 'unknown' "
            "ELSE pg_catalog.pg_xact_status(t.id) END "
            "FROM (SELECT CAST(pg_catalog.split_part(k.token, ' ', 1) AS xid8) AS id, "
            "pg_catalog.split_part(k.token, ' ', 2) AS started "
            "FROM (SELECT CAST(? AS text) AS token) k) t");
    }
    bool othersMayHaveCommitted(Session& session) override;
    bool changeHinted(Session& session) override;
    int engineCode(const QSqlError& error) const override;
    void startChangeHints(Session& session, std::function<void()> hint) override;
    void stopChangeHints() override;

private:
    std::unique_ptr<QObject> m_listener;
    bool m_hinted = true;
    QElapsedTimer m_lastRetry;
    int m_retryPauseMs = 0;
    bool m_journalComplete = false;
};

} // namespace zettlix

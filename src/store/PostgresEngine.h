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
    static constexpr int SchemaVersion = 2;
    static constexpr const char* Channel = "zettlix_changes";
    // How often an idle program asks the server whether it is still there.
    static constexpr int LivenessCheckMs = 120000;

    QString driverName() const override { return QStringLiteral("QPSQL"); }
    void prepareConnection(QSqlDatabase& db, const DatabaseLocation& location) override;
    void afterOpen(Session& session) override;
    QString openFailure(const QString& driverText, const DatabaseLocation& location) const override;
    QString beginSql() const override { return QStringLiteral("BEGIN"); }
    QString lockCounterSql() const override;
    bool mayWriteForEveryone(Session& session) const override;
    QString storedColumn(const QString& column, FieldType type) const override;
    QString nullSafeEquality() const override { return QStringLiteral(" IS NOT DISTINCT FROM "); }
    bool othersMayHaveCommitted(Session& session) override;
    bool changeHinted(Session& session) override;
    int engineCode(const QSqlError& error) const override;
    void startChangeHints(Session& session, std::function<void()> hint) override;
    void stopChangeHints() override;

private:
    std::unique_ptr<QObject> m_listener;
    bool m_hinted = true;
    QElapsedTimer m_lastAsked;
    QSqlDatabase* m_db = nullptr;
};

} // namespace zettlix

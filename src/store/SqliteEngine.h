#pragma once

#include "Engine.h"

#include <QFileSystemWatcher>

#include <memory>

namespace zettlix {

// The embedded engine: one SQLite file, in WAL mode, shared by the users of one machine.
class SqliteEngine final : public Engine
{
public:
    static constexpr int SchemaVersion = 1;

    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    void prepareConnection(QSqlDatabase& db, const DatabaseLocation& location) override;
    void afterOpen(Session& session) override;
    QString beginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString lockCounterSql() const override;
    QString sameAs(const QString& column) const override;
    bool othersMayHaveCommitted(Session& session) override;
    bool changeHinted(Session& session) override;
    int engineCode(const QSqlError& error) const override;
    void startChangeHints(Session& session, std::function<void()> hint) override;
    void stopChangeHints() override { m_walWatcher.reset(); }

private:
    void createSchema(Session& session);
    void watchWal();

    qint64 m_dataVersion = -1;
    QString m_walPath;
    std::unique_ptr<QFileSystemWatcher> m_walWatcher;
    std::function<void()> m_hint;
};

} // namespace zettlix

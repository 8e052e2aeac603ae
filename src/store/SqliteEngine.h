#pragma once

#include "Engine.h"

#include <QFileSystemWatcher>

#include <memory>
#include <sys/types.h>

namespace zettlix {

// The embedded engine: one SQLite file, in WAL mode, shared by the users of one machine.
class SqliteEngine final : public Engine
{
public:
    static constexpr int SchemaVersion = 2;

    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    void prepareConnection(QSqlDatabase& db, const DatabaseLocation& location) override;
    void afterOpen(Session& session) override;
    QString beginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString beginReadSql() const override { return QStringLiteral("BEGIN"); }
    bool journalShowsEveryChange() const override { return true; }
    // Writers take turns: entries commit in the order of their numbers.
    QString settledJournalSql() const override
    {
        return QStringLiteral("SELECT max(id) FROM zettlix_journal");
    }
    QString lostDatabase(Session& session) const override;
    bool mayNowWrite(Session& session) const override;
    QString lockCounterSql() const override;
    void beginWriting(Session& session) override;
    void endWriting(Session& session) override;
    QString storedColumn(const QString& column, FieldType type) const override;
    QString storedParam(FieldType type) const override;
    QString nullSafeEquality() const override { return QStringLiteral(" IS "); }
    QVariant storedBind(FieldType type, const QVariant& stored) const override;
    QString lookupEquals(const QString& column, FieldType type) const override;
    bool othersMayHaveCommitted(Session& session) override;
    bool changeHinted(Session& session) override;
    int engineCode(const QSqlError& error) const override;
    void startChangeHints(Session& session, std::function<void()> hint) override;
    void stopChangeHints() override { m_walWatcher.reset(); }

private:
    void createSchema(Session& session);
    static void createTables(Session& session);
    static void createJournal(Session& session);
    void rememberFile(const QString& fileName);
    // Adds a schema object that older programs can live with, where it is missing.
    void addCompatible(Session& session, const QString& name, const QString& sql);
    void addLookupIndex(Session& session);
    void addMovedTimeEntry(Session& session);
    void addSizeLimit(Session& session);
    void watchWal();

    qint64 m_dataVersion = -1;
    // The file the connection opened: a file put at its path later is another database.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_readOnly = false;
    QString m_walPath;
    std::unique_ptr<QFileSystemWatcher> m_walWatcher;
    std::function<void()> m_hint;
};

} // namespace zettlix

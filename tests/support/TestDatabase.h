#pragma once

#include "DatabaseLocation.h"
#include "Session.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

namespace zettlix {
class TNotizDataModule;
}

namespace zettlix::test {

// A fresh, empty note database for one test, on the engine that ZETTLIX_TEST_ENGINE
// names: "sqlite" (the default), or "postgresql" on the server whose socket folder
// ZETTLIX_TEST_PGHOST names (scripts/test starts one). Every open() is a session of its
// own, as another user's program would have.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    static QString engineName();
    const DatabaseLocation& location() const { return m_location; }
    std::shared_ptr<Session> open() const;

    static bool isPostgres() { return engineName() == u"postgresql"; }

    // Runs SQL as a program that is not Zettlix would: the sqlite3 shell, or psql.
    void runForeignSql(const QString& sql) const;
    // PostgreSQL: restarts the test server, which drops every connection.
    // mode: "fast" (as after an update) or "immediate" (as after a crash).
    static void restartServer(const QString& mode = QStringLiteral("fast"));
    // PostgreSQL: a session of a user of the group, who logs in as that role.
    std::shared_ptr<Session> openAs(const QString& role) const;

    // PostgreSQL: login roles that are members of the group, made unless they exist.
    void addMembers(const QStringList& roles) const;
    // Hand-written SQL over a session's connection, as its user would type it into psql:
    // the rows read or written, or -1 when the server refuses.
    static int rawSql(Session& session, const QString& sql);

    // Writes a note straight into a table.
    static void addNote(Session& session, const QString& table, const QDateTime& stamp,
                        const QString& sender, const QString& subject, const QString& text,
                        bool isPrivate);
    static int count(Session& session, const QString& table);
    // Runs statements as Zettlix writes: one transaction that takes both tables' counters
    // first (and so names its user to the journal).
    static void writeAsProgram(Session& session, const QStringList& statements);
    // Writes a note through the data module, as the new-note dialog does.
    static void writeNote(TNotizDataModule& module, const QDateTime& stamp, const QString& sender,
                          const QString& subject, bool isPrivate);

private:
    QTemporaryDir m_dir;
    DatabaseLocation m_location;
    QString m_pgDatabase;
};

} // namespace zettlix::test

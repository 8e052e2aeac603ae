/*
 * Makes a note database for each object and lets tests reach it from several sides. For SQLite
 * that is a path in a temporary directory; for PostgreSQL the constructor creates a database with
 * psql and runs the setup script, and the destructor drops it. Sessions are opened from the stored
 * location, while foreign SQL runs in a separate process. When such a process fails or takes too
 * long, qFatal ends the test program.
 */
#include "TestDatabase.h"

#include "Engine.h"
#include "NotizDataModule.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace zettlix::test {

namespace {

QString pgHost()
{
    const QString host = qEnvironmentVariable("ZETTLIX_TEST_PGHOST");
    if (host.isEmpty())
        qFatal("ZETTLIX_TEST_PGHOST is not set: scripts/test starts the server");
    return host;
}

// Runs SQL on the test server as its superuser, outside any test's session.
void adminSql(const QString& database, const QString& sql)
{
    QProcess psql;
    psql.start(QStringLiteral("psql"), {QStringLiteral("-h"), pgHost(), QStringLiteral("-U"),
                                        QStringLiteral("postgres"), QStringLiteral("-d"), database,
                                        QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                        QStringLiteral("-q"), QStringLiteral("-c"), sql});
    // False also when psql could not be started, so a missing tool ends here too.
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0)
        qFatal("psql failed: %s", psql.readAllStandardError().constData());
}

} // namespace

TestDatabase::TestDatabase()
{
    m_location.alias = QStringLiteral("Zettlix");
    m_location.configFile = m_dir.filePath(QStringLiteral("aliases.conf"));
    if (!isPostgres()) {
        m_location.kind = DatabaseLocation::Kind::Sqlite;
        m_location.path = m_dir.filePath(QStringLiteral("Zettlix.db"));
        // Only the path is settled here; m_pgDatabase stays empty, which tells the destructor that
        // there is nothing to drop.
        return;
    }
    static int counter = 0;
    // The process id keeps test programs running side by side apart, the counter the databases
    // within one: the second in process 4711 is zettlix_test_4711_2.
    m_pgDatabase =
        QStringLiteral("zettlix_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    // Sent alone, because PostgreSQL refuses CREATE DATABASE inside a transaction, and several
    // statements in one -c would form one.
    adminSql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(m_pgDatabase));
    // Set up as an administrator does: the tables belong to zettlix_owner.
    QProcess setup;
    setup.start(QStringLiteral("bash"),
                {QStringLiteral(ZETTLIX_PG_SETUP), m_pgDatabase, QStringLiteral("-h"), pgHost(),
                 QStringLiteral("-U"), QStringLiteral("postgres")});
    if (!setup.waitForFinished(60000) || setup.exitCode() != 0)
        qFatal("zettlix-pg-setup failed: %s", setup.readAllStandardError().constData());
    m_location.kind = DatabaseLocation::Kind::Postgres;
    m_location.connection = QStringLiteral("host=%1 dbname=%2").arg(pgHost(), m_pgDatabase);
}

TestDatabase::~TestDatabase()
{
    // FORCE ends sessions still connected, which would otherwise make the DROP fail. The SQLite
    // file goes with its temporary directory.
    if (!m_pgDatabase.isEmpty())
        adminSql(QStringLiteral("postgres"),
                 QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_pgDatabase));
}

QString TestDatabase::engineName()
{
    // Unset and empty both mean SQLite.
    const QString name = qEnvironmentVariable("ZETTLIX_TEST_ENGINE");
    return name.isEmpty() ? QStringLiteral("sqlite") : name;
}

std::shared_ptr<Session> TestDatabase::open() const
{
    return std::make_shared<Session>(m_location);
}

void TestDatabase::restartServer(const QString& mode)
{
    QProcess restart;
    // The script is sourced so that pg_restart can be called in the same shell. Both paths stand
    // in single quotes and so must not contain one.
    restart.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("source '%1' && ZETTLIX_PG_DIR='%2' pg_restart %3")
                                   .arg(QStringLiteral(ZETTLIX_PG_SCRIPT), pgHost(), mode)});
    if (!restart.waitForFinished(60000) || restart.exitCode() != 0)
        qFatal("restarting the server failed: %s", restart.readAllStandardError().constData());
}

std::shared_ptr<Session> TestDatabase::openAs(const QString& role) const
{
    // Changed in a copy, so that later open() calls keep the plain location. The leading space
    // separates the new keyword from dbname, and the role is not quoted, so it must not contain
    // spaces.
    DatabaseLocation location = m_location;
    location.connection += QStringLiteral(" user=") + role;
    location.expectedUser = role;
    return std::make_shared<Session>(location);
}

void TestDatabase::runForeignSql(const QString& sql) const
{
    // On PostgreSQL this runs as the superuser, so the rights of ordinary roles do not limit it.
    if (isPostgres()) {
        adminSql(m_pgDatabase, sql);
        return;
    }
    QProcess shell;
    // The shell waits up to 10 seconds for a lock held by a session, well within the 20 allowed
    // for the process, and stops at the first error.
    shell.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-bail"), QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"),
                 m_location.path, sql});
    if (!shell.waitForFinished(20000) || shell.exitCode() != 0)
        qFatal("sqlite3 failed: %s", shell.readAllStandardError().constData());
}

void TestDatabase::addNote(Session& session, const QString& table, const QDateTime& stamp,
                           const QString& sender, const QString& subject, const QString& text,
                           bool isPrivate)
{
    // A table name cannot be bound as a value, so it is put into the text. The quotes keep the
    // columns' capitals, which PostgreSQL would otherwise fold to lower case.
    QSqlQuery query = session.prepare(
        QStringLiteral(
            R"(INSERT INTO %1 ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat") VALUES (?, ?, ?, ?, ?))")
            .arg(table));
    query.addBindValue(Engine::encodeDateTime(stamp));
    query.addBindValue(sender);
    query.addBindValue(subject);
    query.addBindValue(text);
    query.addBindValue(isPrivate);
    session.exec(query);
}

int TestDatabase::count(Session& session, const QString& table)
{
    QSqlQuery query = session.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    session.exec(query);
    // After exec the query stands before the first row, so it must step once to reach the count.
    query.next();
    return query.value(0).toInt();
}

} // namespace zettlix::test

namespace zettlix::test {

void TestDatabase::addMembers(const QStringList& roles) const
{
    // CREATE ROLE knows no IF NOT EXISTS, hence the block. Roles belong to the whole server and
    // outlive a test's database, so a later test may find them there. Names must be lower case:
    // the unquoted CREATE ROLE folds them, while the comparison with rolname does not.
    QString sql = QStringLiteral("DO $$ BEGIN ");
    for (const QString& role : roles)
        sql += QStringLiteral("IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') THEN "
                              "CREATE ROLE %1 LOGIN IN ROLE zettlix_users; END IF; ")
                   .arg(role);
    runForeignSql(sql + QStringLiteral("END $$"));
}

int TestDatabase::rawSql(Session& session, const QString& sql)
{
    QSqlQuery query(session.database());
    if (!query.exec(sql))
        return -1;
    // Rows are counted by stepping through them, because the SQLite driver does not report a
    // result's size.
    if (query.isSelect()) {
        int rows = 0;
        while (query.next())
            ++rows;
        return rows;
    }
    return query.numRowsAffected();
}

void TestDatabase::writeAsProgram(Session& session, const QStringList& statements)
{
    Session::Transaction transaction(session);
    // Both tables are named, even if the statements touch just one.
    session.noteWrites({QStringLiteral("notiz"), QStringLiteral("no_loe")});
    for (const QString& sql : statements)
        session.execSql(sql);
    transaction.commit();
}

void TestDatabase::writeNote(TNotizDataModule& module, const QDateTime& stamp,
                             const QString& sender, const QString& subject, bool isPrivate)
{
    // insert() opens a new record, the setters fill it and post() stores it, so their order
    // matters. The text is made from the sender: X gives "Text von X".
    module.SpeichernTable.insert();
    module.SpeichernTableAbsender.setAsString(sender);
    module.SpeichernTableZeitmarke.setAsDateTime(stamp);
    module.SpeichernTablePrivat.setAsBoolean(isPrivate);
    module.SpeichernTableBetref.setAsString(subject);
    module.SpeichernTableNotiz.setAsString(QStringLiteral("Text von ") + sender);
    module.SpeichernTable.post();
}

} // namespace zettlix::test

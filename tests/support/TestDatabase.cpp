#include "TestDatabase.h"

#include "Engine.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace zettlix::test {

TestDatabase::TestDatabase()
{
    m_location.alias = QStringLiteral("Zettlix");
    m_location.kind = DatabaseLocation::Kind::Sqlite;
    m_location.path = m_dir.filePath(QStringLiteral("Zettlix.db"));
    m_location.configFile = m_dir.filePath(QStringLiteral("aliases.conf"));
}

TestDatabase::~TestDatabase() = default;

QString TestDatabase::engineName()
{
    const QString name = qEnvironmentVariable("ZETTLIX_TEST_ENGINE");
    return name.isEmpty() ? QStringLiteral("sqlite") : name;
}

std::shared_ptr<Session> TestDatabase::open() const
{
    return std::make_shared<Session>(m_location);
}

void TestDatabase::runForeignSql(const QString& sql) const
{
    QProcess shell;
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
    query.next();
    return query.value(0).toInt();
}

} // namespace zettlix::test

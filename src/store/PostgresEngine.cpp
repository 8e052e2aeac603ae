#include "PostgresEngine.h"

#include "DatabaseLocation.h"
#include "Errors.h"
#include "PgDriver.h"
#include "Session.h"
#include "UserName.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <clocale>
#include <libpq-fe.h>

namespace zettlix {

namespace {

// A value for libpq's keyword=value form.
QString quotedParameter(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

} // namespace

void PostgresEngine::prepareConnection(QSqlDatabase& db, const DatabaseLocation& location)
{
    // Notes travel across the network only encrypted, to a server whose certificate a CA
    // vouches for under the name connected to. libpq takes these defaults below the
    // connection's own parameters, a service file's and the user's environment, so any of
    // them may say otherwise; over a local socket sslmode does not apply.
    if (!qEnvironmentVariableIsSet("PGSSLMODE"))
        qputenv("PGSSLMODE", "verify-full");
    // libpq's messages follow the desktop's language (gettext); the program's sentences
    // around them are English: one language in one message. Nothing else of the program
    // reads this category.
    std::setlocale(LC_MESSAGES, "C");
    // A server that does not answer ends in a message, not in a program that hangs.
    if (!qEnvironmentVariableIsSet("PGCONNECT_TIMEOUT"))
        qputenv("PGCONNECT_TIMEOUT", QByteArray::number(ConnectTimeoutSeconds));
    // The driver passes the options on to libpq as they are; a later keyword overrides an
    // earlier one, so the alias's own settings win over these.
    QString options = location.connection;
    if (!options.trimmed().startsWith(u"postgres", Qt::CaseInsensitive))
        // A server machine that vanished sends nothing: the kernel finds out by probing an
        // idle connection, and by giving up on data the server never acknowledged.
        options.prepend(QStringLiteral("keepalives=1 keepalives_idle=10 keepalives_interval=5 "
                                       "keepalives_count=3 tcp_user_timeout=25000 "));
    if (!location.caFile.isEmpty())
        options += QStringLiteral(" sslrootcert=") + quotedParameter(location.caFile);
    db.setConnectOptions(options);
}

QString PostgresEngine::openFailure(const QString& driverText,
                                    const DatabaseLocation& location) const
{
    const auto has = [&driverText](const char* text) {
        return driverText.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    const QString caSetting =
        location.caFile.isEmpty()
            ? QStringLiteral("name its file with CA= in %1, or put it "
                             "in ~/.postgresql/root.crt")
                  .arg(location.configFile)
            : QStringLiteral("CA= in %1 names %2").arg(location.configFile, location.caFile);
    QString meaning;
    if (has("timeout expired"))
        meaning = QStringLiteral("the server did not answer within %1 seconds: it may be down "
                                 "or overloaded, or a firewall drops the connection")
                      .arg(qEnvironmentVariable("PGCONNECT_TIMEOUT"));
    else if (has("server does not support SSL"))
        meaning = QStringLiteral(
            "the server offers no encryption (TLS), and Zettlix sends no notes across the "
            "network unencrypted; the administrator turns on ssl on the server (see README), "
            "or, on a network you trust, Connection= may say sslmode=prefer");
    else if (has("root certificate file") || has("could not read root certificate"))
        meaning = QStringLiteral("Zettlix cannot check the server's certificate without the "
                                 "certificate of the CA that signed it: %1")
                      .arg(caSetting);
    else if (has("does not match host name") || has("no subjectAltName") ||
             has("could not get server's host name"))
        meaning = QStringLiteral("the server's certificate is for another host name; connect "
                                 "with the name its certificate gives (host= in Connection=), "
                                 "or the administrator issues one for this name");
    else if (has("certificate verify failed"))
        meaning = QStringLiteral("the server's certificate is not signed by the CA Zettlix "
                                 "trusts (%1); it may be another server pretending to be "
                                 "this one, or the CA file is the wrong one")
                      .arg(caSetting);
    if (meaning.isEmpty())
        return driverText;
    return QStringLiteral("%1 (%2)").arg(meaning, driverText.simplified());
}

void PostgresEngine::afterOpen(Session& session)
{
    QSqlQuery query(session.database());
    // Before anything else: a lock that another session holds ends a statement after a
    // short wait, not never; names mean the tables in public, not a schema named after the
    // user; time stamps as text read "yyyy-MM-dd HH:mm:ss", whatever the server's default.
    for (const QString& setting :
         {QStringLiteral("SET lock_timeout = %1").arg(Engine::LockWaitMs),
          QStringLiteral("SET search_path = public"), QStringLiteral("SET DateStyle = ISO")})
        if (!query.exec(setting))
            session.raise(query.lastError());
    if (!query.exec(QStringLiteral("SELECT version FROM zettlix_schema")) || !query.next())
        throw EDatabaseError(QStringLiteral("Cannot open %1: it holds no Zettlix tables; an "
                                            "administrator sets them up first (see README)")
                                 .arg(session.location().describe()));
    const int version = query.value(0).toInt();
    if (version != SchemaVersion)
        throw EDatabaseError(QStringLiteral("Cannot open %1: its tables are of schema %2, this "
                                            "program knows %3 (an administrator brings them up "
                                            "to date with zettlix-pg-setup)")
                                 .arg(session.location().describe())
                                 .arg(version)
                                 .arg(SchemaVersion));
    // Notes carry the login name as their sender: the server must know the user by it.
    if (!query.exec(QStringLiteral("SELECT session_user")) || !query.next())
        session.raise(query.lastError());
    const QString databaseUser = query.value(0).toString();
    const QString loginName = session.location().expectedUser.isEmpty()
                                  ? currentLoginName()
                                  : session.location().expectedUser;
    if (databaseUser != loginName)
        throw EDatabaseError(QStringLiteral("Cannot open %1: it knows you as \"%2\", but you are "
                                            "logged in as \"%3\"; Zettlix writes notes only "
                                            "under a name the database can vouch for")
                                 .arg(session.location().describe(), databaseUser, loginName));
    // Rules laid by an older zettlix-pg-setup hide from the others a note made private:
    // the notes are counted then, at every refresh.
    m_journalComplete = false;
    if (query.exec(QStringLiteral(
            "SELECT pg_catalog.obj_description('public.zettlix_journal_note()'::regprocedure, "
            "'pg_proc')")) &&
        query.next()) {
        static const QRegularExpression rules(QStringLiteral("^zettlix journal rules (\\d+):"));
        const QRegularExpressionMatch match = rules.match(query.value(0).toString());
        m_journalComplete = match.hasMatch() && match.captured(1).toInt() >= CompleteJournalRules;
    }
}

bool PostgresEngine::mayWriteForEveryone(Session& session) const
{
    // Row-level security passes by a superuser and the tables' owner, nobody else.
    QSqlQuery query = session.prepare(QStringLiteral(
        "SELECT r.rolsuper OR pg_catalog.pg_has_role(session_user, c.relowner, 'USAGE') "
        "FROM pg_catalog.pg_roles r, pg_catalog.pg_class c "
        "WHERE r.rolname = session_user AND c.oid = 'public.notiz'::regclass"));
    session.exec(query);
    return query.next() && query.value(0).toBool();
}

QString PostgresEngine::lockCounterSql() const
{
    // Other writers of the table, whatever program they are, wait for this transaction:
    // their triggers update the same row. Users may not lock it themselves: the owner's
    // function does.
    return QStringLiteral("SELECT public.zettlix_lock_counter(CAST(? AS text))");
}

QString PostgresEngine::storedColumn(const QString& column, FieldType type) const
{
    // A time stamp as its text: the driver's own date-time values are made in the local
    // time zone, where a wall-clock time in the hour a clock skips does not exist.
    return type == FieldType::DateTime ? QStringLiteral("CAST(%1 AS TEXT)").arg(column) : column;
}

bool PostgresEngine::othersMayHaveCommitted(Session& session)
{
    // A notification says when to ask; asking at every tick would keep a server busy with
    // hundreds of idle desktops. A connection that the server closed, or that the
    // kernel's keepalive probes gave up, sends no notification: the driver, which listens
    // on its socket, has read the end of it, and libpq knows without asking the server.
    if (connectionBroken(session))
        m_hinted = true;
    // A lost connection is tried again after pauses that grow: a server that is down is
    // not called at every tick either.
    if (session.connectionLost()) {
        if (m_lastRetry.isValid() && !m_lastRetry.hasExpired(m_retryPauseMs))
            return false;
        m_retryPauseMs =
            m_lastRetry.isValid() ? std::min(2 * m_retryPauseMs, MaxRetryPauseMs) : 1000;
        m_lastRetry.start();
        return true;
    }
    m_lastRetry.invalidate();
    return !m_listener || std::exchange(m_hinted, false);
}

QSqlDriver* PostgresEngine::createDriver() const
{
    return new PgDriver;
}

bool PostgresEngine::connectionBroken(Session& session) const
{
    const auto* driver = qobject_cast<const PgDriver*>(session.database().driver());
    const PGconn* connection = driver ? driver->connection() : nullptr;
    return connection && PQstatus(connection) == CONNECTION_BAD;
}

bool PostgresEngine::changeHinted(Session&)
{
    return std::exchange(m_hinted, false);
}

int PostgresEngine::engineCode(const QSqlError& error) const
{
    const QString state = error.nativeErrorCode();
    if (state == u"23505")
        return EngineErrorCode::KeyViolation;
    if (state == u"55P03" || state == u"40001" || state == u"40P01")
        return EngineErrorCode::Locked;
    // A session the administrator made read-only (default_transaction_read_only).
    if (state == u"25006")
        return EngineErrorCode::ReadOnly;
    // A row that row-level security refuses: the bin row a restore copies was removed
    // meanwhile, as another engine reports it.
    if (state == u"42501" && error.databaseText().contains(u"row-level security"))
        return EngineErrorCode::RecordChanged;
    // Every error of the server carries its SQLSTATE; one without came from a connection
    // that broke ("server closed the connection unexpectedly").
    if (state.isEmpty() || state.startsWith(u"08") || state == u"57P01" ||
        error.type() == QSqlError::ConnectionError)
        return EngineErrorCode::Unavailable;
    return EngineErrorCode::Unknown;
}

void PostgresEngine::startChangeHints(Session& session, std::function<void()> hint)
{
    QSqlDriver* driver = session.database().driver();
    if (!driver || !driver->subscribeToNotification(QLatin1String(Channel)))
        return;
    m_listener = std::make_unique<QObject>();
    m_hinted = true;
    // Own notifications too: the check then tells own changes from foreign ones.
    QObject::connect(driver, &QSqlDriver::notification, m_listener.get(),
                     [this, hint = std::move(hint)](const QString& name) {
                         if (name != QLatin1String(Channel))
                             return;
                         m_hinted = true;
                         hint();
                     });
}

void PostgresEngine::stopChangeHints()
{
    m_listener.reset();
}

} // namespace zettlix

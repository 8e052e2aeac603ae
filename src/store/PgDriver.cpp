/*
 * Ties Qt's SQL driver interface to one libpq connection, which open() makes and close() ends.
 * Transaction commands and LISTEN/UNLISTEN run here through command(); queries run in the PgResult
 * objects that createResult() makes, which borrow the connection and come back for their errors.
 * NOTIFY messages arrive through a socket notifier while the connection is idle, or with the reply
 * to a statement, after which a queued call looks for them. Both ways end in
 * deliverPendingNotifications(), which passes on the subscribed channels.
 */
#include "PgDriver.h"

#include "PgResult.h"

#include <QSocketNotifier>
#include <QVariant>

#include <libpq-fe.h>
#include <vector>

// Qt's meta types accept a pointer to an incomplete type such as PGconn only when it is declared
// opaque; handle() puts one into a QVariant.
Q_DECLARE_OPAQUE_POINTER(PGconn*)
Q_DECLARE_METATYPE(PGconn*)

namespace zettlix {

PgDriver::PgDriver(QObject* parent) : QSqlDriver(parent) {}

PgDriver::~PgDriver()
{
    close();
}

bool PgDriver::hasFeature(DriverFeature feature) const
{
    // NamedPlaceholders is not claimed, so Qt rewrites named marks to the "?" that PgResult
    // numbers. QuerySize holds because a result's rows are all in memory.
    switch (feature) {
    case Transactions:
    case QuerySize:
    case PreparedQueries:
    case PositionalPlaceholders:
    case EventNotifications:
    case Unicode:
        return true;
    default:
        return false;
    }
}

bool PgDriver::open(const QString& db, const QString& user, const QString& password,
                    const QString& host, int port, const QString& options)
{
    close();
    // The options are a whole connection string or URI, which libpq expands in place of
    // the first dbname; what the database object names besides comes after and wins.
    std::vector<std::pair<QByteArray, QByteArray>> parameters{{"dbname", options.toUtf8()}};
    const auto add = [&parameters](const char* key, const QString& value) {
        if (!value.isEmpty())
            parameters.emplace_back(key, value.toUtf8());
    };
    add("dbname", db);
    add("user", user);
    add("password", password);
    add("host", host);
    if (port >= 0)
        add("port", QString::number(port));
    // The driver and its results convert text as UTF-8, so this follows the options and wins over
    // an encoding they name.
    parameters.emplace_back("client_encoding", "UTF8");
    parameters.emplace_back("fallback_application_name", "zettlix");
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : parameters) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    m_connection = PQconnectdbParams(keys.data(), values.data(), 1);
    // libpq returns null only when memory runs out; a failed attempt still gives a connection,
    // which holds the message. The error is therefore read before close() frees it.
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK) {
        setLastError(
            errorOf(nullptr, QStringLiteral("Unable to connect"), QSqlError::ConnectionError));
        setOpenError(true);
        close();
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

void PgDriver::close()
{
    // The notifier goes before PQfinish closes the socket it watches. With the channels gone too,
    // a delivery still queued does nothing.
    m_notifier.reset();
    m_channels.clear();
    if (m_connection) {
        PQfinish(m_connection);
        m_connection = nullptr;
    }
    setOpen(false);
}

QSqlResult* PgDriver::createResult() const
{
    return new PgResult(this);
}

QVariant PgDriver::handle() const
{
    return QVariant::fromValue(m_connection);
}

QSqlError PgDriver::errorOf(const pg_result* result, const QString& what,
                            QSqlError::ErrorType type) const
{
    QString text = QString::fromUtf8(result         ? PQresultErrorMessage(result)
                                     : m_connection ? PQerrorMessage(m_connection)
                                                    : "out of memory");
    if (text.isEmpty() && m_connection)
        text = QString::fromUtf8(PQerrorMessage(m_connection));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // A broken connection outranks whatever type of error the caller passed.
    if (m_connection && PQstatus(m_connection) == CONNECTION_BAD)
        type = QSqlError::ConnectionError;
    return QSqlError(what, text.trimmed(), type, state ? QString::fromLatin1(state) : QString());
}

bool PgDriver::command(const char* sql, const QString& what)
{
    if (!isOpen())
        return false;
    // Null when memory runs out: PQresultStatus counts that as a fatal error, and PQclear accepts
    // it.
    PGresult* result = PQexec(m_connection, sql);
    // A COMMIT of a transaction that failed answers ROLLBACK.
    const bool done =
        PQresultStatus(result) == PGRES_COMMAND_OK && qstrcmp(PQcmdStatus(result), "ROLLBACK") != 0;
    if (!done)
        setLastError(errorOf(result, what, QSqlError::TransactionError));
    PQclear(result);
    deliverPendingNotificationsLater();
    return done;
}

bool PgDriver::beginTransaction()
{
    return command("BEGIN", QStringLiteral("Could not begin transaction"));
}

bool PgDriver::commitTransaction()
{
    return command("COMMIT", QStringLiteral("Could not commit transaction"));
}

bool PgDriver::rollbackTransaction()
{
    return command("ROLLBACK", QStringLiteral("Could not roll back transaction"));
}

QString PgDriver::escapeIdentifier(const QString& identifier, IdentifierType) const
{
    // A lone quote character is no quoted name, hence the size check. A quote inside is doubled:
    // a"b becomes "a""b".
    if (identifier.startsWith(u'"') && identifier.endsWith(u'"') && identifier.size() > 1)
        return identifier;
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool PgDriver::channelCommand(const char* verb, const QString& channel, const QString& what)
{
    // LISTEN and UNLISTEN take no parameters, so the name goes into the text. Quoted, it keeps its
    // case and matches the name a notification brings back.
    const QByteArray sql = QByteArray(verb) + ' ' + escapeIdentifier(channel, FieldName).toUtf8();
    return command(sql.constData(), what);
}

bool PgDriver::subscribeToNotification(const QString& name)
{
    if (!isOpen() || m_channels.contains(name))
        return false;
    if (!channelCommand("LISTEN", name, QStringLiteral("Unable to subscribe")))
        return false;
    m_channels.append(name);
    // All channels share the connection's one socket: the first subscription creates the notifier,
    // and giving up the last channel removes it.
    if (!m_notifier) {
        m_notifier =
            std::make_unique<QSocketNotifier>(PQsocket(m_connection), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &PgDriver::readNotifications);
    }
    return true;
}

bool PgDriver::unsubscribeFromNotification(const QString& name)
{
    if (!isOpen() || !m_channels.contains(name))
        return false;
    if (!channelCommand("UNLISTEN", name, QStringLiteral("Unable to unsubscribe")))
        return false;
    m_channels.removeAll(name);
    if (m_channels.isEmpty())
        m_notifier.reset();
    return true;
}

QStringList PgDriver::subscribedToNotifications() const
{
    return m_channels;
}

void PgDriver::readNotifications()
{
    // A connection that broke keeps its socket readable: it is not watched any more, and
    // libpq tells the broken state to whoever asks.
    if (!m_connection || PQconsumeInput(m_connection) == 0) {
        // Switched off, not deleted: the notifier is the sender of the signal being handled here.
        if (m_notifier)
            m_notifier->setEnabled(false);
        return;
    }
    deliverPendingNotifications();
}

void PgDriver::deliverPendingNotificationsLater() const
{
    if (m_channels.isEmpty())
        return;
    // Results hold their driver as const, hence the cast. The call waits for the event loop, so
    // listeners do not run inside exec(); Qt drops it if the driver is destroyed first.
    auto* self = const_cast<PgDriver*>(this);
    QMetaObject::invokeMethod(
        self, [self] { self->deliverPendingNotifications(); }, Qt::QueuedConnection);
}

void PgDriver::deliverPendingNotifications()
{
    if (!m_connection || m_channels.isEmpty())
        return;
    const int me = PQbackendPID(m_connection);
    // PQnotifies does not read the socket, it hands out what libpq has already taken in. A
    // listener may close the driver during the loop: m_connection is then null, for which
    // PQnotifies returns null.
    while (PGnotify* notice = PQnotifies(m_connection)) {
        const QString name = QString::fromUtf8(notice->relname);
        const QString payload = QString::fromUtf8(notice->extra);
        const NotificationSource source = notice->be_pid == me ? SelfSource : OtherSource;
        PQfreemem(notice);
        if (m_channels.contains(name))
            Q_EMIT notification(name, source, payload);
    }
}

} // namespace zettlix

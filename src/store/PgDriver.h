#pragma once

#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

#include <memory>

struct pg_conn;
struct pg_result;
class QSocketNotifier;

namespace zettlix {

// A Qt SQL driver over libpq that sends bound values as parameters of the statement
// (PQexecParams), never as part of its text: the server logs statements, and a failing
// one by default, and what users wrote must not end up there. Results are read as text
// and converted by their column's type, as Qt's own PostgreSQL driver does.
class PgDriver final : public QSqlDriver
{
    Q_OBJECT

public:
    explicit PgDriver(QObject* parent = nullptr);
    ~PgDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host,
              int port, const QString& options) override;
    void close() override;
    QSqlResult* createResult() const override;
    QVariant handle() const override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    bool subscribeToNotification(const QString& name) override;
    bool unsubscribeFromNotification(const QString& name) override;
    QStringList subscribedToNotifications() const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;

    pg_conn* connection() const { return m_connection; }
    // The error a failed result or the connection stands for.
    QSqlError errorOf(const pg_result* result, const QString& what,
                      QSqlError::ErrorType type) const;
    // Notifications libpq read while it waited for a result reach their listeners from
    // the event loop: the socket has nothing left to report for them.
    void deliverPendingNotificationsLater() const;

private:
    void deliverPendingNotifications();
    bool command(const char* sql, const QString& what);
    // LISTEN or UNLISTEN on a channel.
    bool channelCommand(const char* verb, const QString& channel, const QString& what);
    void readNotifications();

    pg_conn* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QStringList m_channels;
};

} // namespace zettlix

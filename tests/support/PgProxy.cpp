/*
 * Relays bytes between TCP clients and the PostgreSQL server's local socket, one pair of sockets
 * per client, and breaks the pairs on demand. All sockets belong to a worker living in the proxy's
 * thread; the test's thread steers it through blocking queued calls and shared atomics. Server
 * data goes straight back to the client, while client data is first searched for a COMMIT, on
 * which the chosen mode acts. Cuts, disconnects and lost COMMITs all end in the same function,
 * which tears down both sides.
 */
#include "PgProxy.h"

#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <list>

namespace zettlix::test {

namespace {

// libpq's simple query message that commits: 'Q', its length, the text and its NUL.
const QByteArray CommitMessage("Q\0\0\0\x0b"
                               "COMMIT\0",
                               12);

// Shared by the list and the signal handlers, so a pair can outlive its sockets. Null pointers
// mark one already dropped.
struct Link
{
    QTcpSocket* client = nullptr;
    QLocalSocket* server = nullptr;
    // Once set, the next bytes from the server close the pair instead of reaching the client.
    bool answerLost = false;
};

class Worker : public QObject
{
public:
    Worker(QString socketPath, std::atomic<bool>& refusing, std::atomic<PgProxy::Commit>& commit,
           std::atomic<bool>& held)
        : m_socketPath(std::move(socketPath)), m_refusing(refusing), m_commit(commit), m_held(held)
    {}

    // Must run in the worker's thread, because the listener belongs to the thread that creates it.
    // No port is given, so the system picks a free one.
    quint16 listen()
    {
        m_listener = new QTcpServer(this);
        m_listener->listen(QHostAddress::LocalHost);
        connect(m_listener, &QTcpServer::newConnection, this, [this] { accept(); });
        return m_listener->serverPort();
    }

    void cutAll()
    {
        // Each drop takes the front pair out of the list, so the loop ends.
        while (!m_links.empty())
            drop(m_links.front());
    }

private:
    void accept()
    {
        while (QTcpSocket* client = m_listener->nextPendingConnection()) {
            client->setParent(this);
            if (m_refusing) {
                // The system has already accepted the connection, so the client sees it close
                // rather than a refused connect.
                client->abort();
                client->deleteLater();
                continue;
            }
            auto link = std::make_shared<Link>();
            link->client = client;
            link->server = new QLocalSocket(this);
            m_links.push_back(link);
            connect(client, &QTcpSocket::readyRead, this, [this, link] { fromClient(link); });
            connect(client, &QTcpSocket::disconnected, this, [this, link] { drop(link); });
            connect(link->server, &QLocalSocket::readyRead, this, [this, link] {
                const QByteArray data = link->server->readAll();
                if (link->answerLost)
                    drop(link);
                else if (link->client)
                    link->client->write(data);
            });
            connect(link->server, &QLocalSocket::disconnected, this, [this, link] { drop(link); });
            link->server->connectToServer(m_socketPath);
        }
    }

    void fromClient(const std::shared_ptr<Link>& link)
    {
        if (!link->client || !link->server)
            return;
        QByteArray data = link->client->readAll();
        // Finds a query whose whole text is COMMIT: the length 11 counts its own 4 bytes, 6
        // letters and the NUL; with the 'Q' that makes 12 bytes.
        const qsizetype commit = data.indexOf(CommitMessage);
        // Read once, so that the tests below agree even if the test's thread changes the mode
        // meanwhile.
        const PgProxy::Commit mode = m_commit;
        if (commit >= 0 && mode == PgProxy::Commit::Lose) {
            link->server->write(data.left(commit));
            // Flushed before the drop, since abort() throws away what is still buffered.
            link->server->flush();
            drop(link);
            return;
        }
        if (commit >= 0 && mode == PgProxy::Commit::Hold) {
            // What precedes the COMMIT still goes to the server; the COMMIT and anything after it
            // in this read are discarded.
            link->server->write(data.left(commit));
            link->server->flush();
            m_held = true;
            return;
        }
        if (commit >= 0 && mode == PgProxy::Commit::LoseAnswer)
            link->answerLost = true;
        link->server->write(data);
        link->server->flush();
    }

    void drop(std::shared_ptr<Link> link) // a copy: the list holds the one it removes
    {
        // A second call for the same pair does nothing: the list no longer holds it and both
        // pointers are null.
        m_links.remove(link);
        if (link->client) {
            // Disconnected first, or the signal from abort() would call drop again. deleteLater is
            // needed because this may run inside a handler of that very socket.
            link->client->disconnect(this);
            link->client->abort();
            link->client->deleteLater();
            link->client = nullptr;
        }
        if (link->server) {
            link->server->disconnect(this);
            link->server->abort();
            link->server->deleteLater();
            link->server = nullptr;
        }
    }

    QString m_socketPath;
    std::atomic<bool>& m_refusing;
    std::atomic<PgProxy::Commit>& m_commit;
    std::atomic<bool>& m_held;
    QTcpServer* m_listener = nullptr;
    std::list<std::shared_ptr<Link>> m_links;
};

} // namespace

PgProxy::PgProxy(const QString& socketFolder)
{
    auto* worker =
        new Worker(socketFolder + QStringLiteral("/.s.PGSQL.5432"), m_refusing, m_commit, m_held);
    // Works because the worker has no parent; an object with one cannot change threads.
    worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_worker = worker;
    m_thread.start();
    // Blocks until the worker listens, so port() is valid once the constructor returns.
    QMetaObject::invokeMethod(
        worker, [this, worker] { m_port = worker->listen(); }, Qt::BlockingQueuedConnection);
}

PgProxy::~PgProxy()
{
    // The worker refers to this object's atomics, so its thread must have ended before they go.
    m_thread.quit();
    m_thread.wait();
}

void PgProxy::cut(bool refuseNew)
{
    // Set before the cut, so that a client reconnecting at once meets the new state; false also
    // lifts an earlier refusal.
    m_refusing = refuseNew;
    auto* worker = static_cast<Worker*>(m_worker);
    QMetaObject::invokeMethod(
        worker, [worker] { worker->cutAll(); }, Qt::BlockingQueuedConnection);
}

} // namespace zettlix::test

#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class QTcpServer;

namespace zettlix::test {

// A TCP port in front of the test server's socket, run in a thread of its own (libpq
// blocks the test's thread while it waits), that breaks connections the way networks
// and restarts do: all at once, with the server refusing meanwhile, or just around a
// COMMIT, whose answer (or the COMMIT itself) never arrives.
class PgProxy
{
public:
    enum class Commit
    {
        Pass,
        LoseAnswer, // the server commits; the client hears nothing
        Lose,       // the server never hears of it
        Hold,       // the COMMIT waits in the proxy, the connection open, for ever
    };

    explicit PgProxy(const QString& socketFolder);
    ~PgProxy();
    PgProxy(const PgProxy&) = delete;
    PgProxy& operator=(const PgProxy&) = delete;

    quint16 port() const { return m_port; }
    // Closes every connection, and while refusing closes new ones at once.
    void cut(bool refuseNew);
    void accept() { m_refusing = false; }
    // New connections are closed at once; those there stay.
    void refuse() { m_refusing = true; }
    void setCommit(Commit commit) { m_commit = commit; }
    // Whether a COMMIT has been held.
    bool held() const { return m_held; }

private:
    QThread m_thread;
    QObject* m_worker = nullptr; // lives in m_thread
    quint16 m_port = 0;
    std::atomic<bool> m_refusing = false;
    std::atomic<Commit> m_commit = Commit::Pass;
    std::atomic<bool> m_held = false;
};

} // namespace zettlix::test

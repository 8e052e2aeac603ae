#pragma once

#include "DatabaseLocation.h"
#include "SoakCheck.h"

#include <QProcess>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace zettlix::soak {

struct DriverOptions
{
    QString engine = QStringLiteral("sqlite"); // or "postgresql"
    int processes = 8;
    int seconds = 60;
    QSet<QString> faults; // "kill", "restart", "readonly", "failover"
    QString pgHost;       // the socket folder of a server this user may administer
    QString standbyHost;  // the socket folder of its synchronous standby, for "failover"
    QString program;      // this executable
    quint32 seed = 1;
};

// Runs the workers, each as a user of its own where the machine lets it (as root: an OS
// user, and on PostgreSQL a role, of its own), on one new database; injects the faults;
// then checks what they wrote down against each other and against the tables.
class SoakDriver
{
public:
    explicit SoakDriver(DriverOptions options);
    ~SoakDriver();
    SoakDriver(const SoakDriver&) = delete;
    SoakDriver& operator=(const SoakDriver&) = delete;

    // The table of figures on stdout; 0 when every count of faults found is zero.
    int run();

private:
    struct Slot
    {
        QString user;
        uint uid = 0;
        uint gid = 0;
        QString home;
        int generation = -1;
        std::unique_ptr<QProcess> process;
        QList<std::pair<QString, qint64>> logs; // path, when it was killed (0: it was not)
    };

    bool root() const;
    void makeUsers();
    void removeUsers();
    void makeDatabase();
    void dropDatabase();
    QString connection(const Slot& slot) const;
    void prepareHome(Slot& slot);
    void start(Slot& slot);
    void kill(Slot& slot);
    void injectFaults(qint64 end);
    // A function of scripts/lib/postgres.sh on the server (and its standby).
    void serverCommand(const QString& command) const;
    void restartServer(const QString& mode);
    void readOnlySpell(bool on);
    void failOver();
    // The servers, as libpq takes them: the standby too, where there is one, and then
    // only the one that accepts writes.
    QString servers() const;
    DatabaseLocation adminLocation() const;
    QList<FinalRow> finalRows() const;
    void seedOldJournal() const;
    JournalFigures journalFigures() const;
    static constexpr int OldJournalEntries = 20000;
    void adminSql(const QString& database, const QString& sql) const;

    DriverOptions m_options;
    QTemporaryDir m_dir;
    QString m_program;
    QString m_group;
    QString m_database; // PostgreSQL
    QString m_dbPath;   // SQLite
    qint64 m_promotedAt = 0;
    std::vector<Slot> m_slots;
};

} // namespace zettlix::soak

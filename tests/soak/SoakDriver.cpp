/*
 * Runs the soak from setup to verdict: worker processes write notes to one shared database while
 * this driver kills them and disturbs the database, and afterwards their logs are checked against
 * the tables. The state shared by the steps is one slot per worker, holding its user, home folder,
 * current process and the logs of each time it was started. The setup order matters, because users
 * give the database its group and roles, the database gives each home its configuration, and a
 * worker starts from a finished home. Start and end times reach the workers through a small file
 * written once they are ready. The destructor takes the processes, the database and the users down
 * again.
 */
#include "SoakDriver.h"

#include "DatabaseLocation.h"
#include "Session.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zettlix::soak {

namespace {

// Times in the driver are in nanoseconds; sleepUntil divides by 1,000,000 to get milliseconds.
constexpr qint64 Second = 1'000'000'000;

// For steps the run cannot do without: a program that cannot start, takes longer than two minutes
// or exits with a non-zero code ends the soak with its stderr. Cleanup uses QProcess::execute
// instead, so that one failure there does not stop the rest.
void runOrDie(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
               process.readAllStandardError().constData());
}

// Sleeps in slices of 1 to 50 ms and looks at the clock again after each. With 30 ms left it
// sleeps 30 ms; with 0.4 ms left the division gives 0, which is raised to 1 so that the loop does
// not spin. A time already past returns at once, so a fault that is overdue runs without delay.
void sleepUntil(qint64 time)
{
    while (now() < time)
        QThread::msleep(std::min<qint64>(50, std::max<qint64>(1, (time - now()) / 1000000)));
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

} // namespace

SoakDriver::SoakDriver(DriverOptions options) : m_options(std::move(options))
{
    if (!m_dir.isValid())
        qFatal("no temporary folder");
    // The workers' logs and outputs stay for a look when asked.
    if (qEnvironmentVariableIsSet("ZETTLIX_SOAK_KEEP")) {
        m_dir.setAutoRemove(false);
        std::fprintf(stderr, "zettlix_soak: keeping %s\n", qPrintable(m_dir.path()));
    }
    m_program = m_options.program;
    // Sized once and never resized: start() and connection() work out a worker's number from the
    // address of its slot within this vector.
    m_slots.resize(std::size_t(m_options.processes));
}

// The order counts: workers go first, since they use the database and run as the users, and
// userdel refuses a user who still has processes. An empty m_database means that no PostgreSQL
// database was made; an SQLite file lies inside m_dir.
SoakDriver::~SoakDriver()
{
    for (Slot& slot : m_slots)
        if (slot.process && slot.process->state() != QProcess::NotRunning)
            kill(slot);
    if (!m_database.isEmpty())
        dropDatabase();
    if (root())
        removeUsers();
}

bool SoakDriver::root() const
{
    return ::geteuid() == 0;
}

// Gives each slot its user. As root these are fresh system users in a common group; otherwise all
// the workers share the user who started the soak, m_group stays empty and m_program stays the
// path from the options.
void SoakDriver::makeUsers()
{
    // Other users must reach the program and their folders.
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    if (!root()) {
        const passwd* me = ::getpwuid(::geteuid());
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            m_slots[i].user = QString::fromLocal8Bit(me->pw_name);
            m_slots[i].uid = me->pw_uid;
            m_slots[i].gid = me->pw_gid;
        }
        return;
    }
    // The process id keeps the names of soaks running side by side apart: process 4321 makes the
    // group zsk4321 and, for slot 2, the user zsk4321w2.
    const QString stem = QStringLiteral("zsk%1").arg(::getpid());
    m_group = stem;
    runOrDie(QStringLiteral("groupadd"), {m_group});
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        slot.user = QStringLiteral("%1w%2").arg(stem).arg(i);
        // -M makes no home folder, since prepareHome builds one in m_dir, and -N makes no group of
        // the user's own, so the shared group is the primary one.
        runOrDie(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"),
                                             QStringLiteral("-g"), m_group, slot.user});
        const passwd* entry = ::getpwnam(slot.user.toLocal8Bit().constData());
        if (!entry)
            qFatal("no user %s", qPrintable(slot.user));
        slot.uid = entry->pw_uid;
        slot.gid = entry->pw_gid;
    }
    // The worker users may be unable to enter the folder of the original program, so they run a
    // copy from m_dir, which was opened to them above.
    m_program = m_dir.filePath(QStringLiteral("zettlix_soak"));
    if (!QFile::copy(m_options.program, m_program))
        qFatal("cannot copy %s", qPrintable(m_options.program));
    ::chmod(QFile::encodeName(m_program).constData(), 0755);
}

// Users go before the group, because groupdel refuses a group that is still some user's primary
// group.
void SoakDriver::removeUsers()
{
    for (const Slot& slot : m_slots)
        if (!slot.user.isEmpty())
            QProcess::execute(QStringLiteral("userdel"), {slot.user});
    if (!m_group.isEmpty())
        QProcess::execute(QStringLiteral("groupdel"), {m_group});
}

// The libpq settings that name the servers, shared by the admin and worker connections. With a
// standby, libpq tries both hosts and target_session_attrs=read-write makes it pass over the one
// that refuses writes, so the same string works before and after a failover.
QString SoakDriver::servers() const
{
    if (m_options.standbyHost.isEmpty())
        return QStringLiteral("host=%1").arg(m_options.pgHost);
    return QStringLiteral("host=%1,%2 target_session_attrs=read-write")
        .arg(m_options.pgHost, m_options.standbyHost);
}

// Runs SQL as postgres and ends the soak if it fails. -X keeps a personal psqlrc out of it, and
// ON_ERROR_STOP turns an SQL error into the exit code that runOrDie looks at.
void SoakDriver::adminSql(const QString& database, const QString& sql) const
{
    runOrDie(QStringLiteral("psql"),
             {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
              QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
              QStringLiteral("%1 dbname=%2 user=postgres").arg(servers(), database),
              QStringLiteral("-c"), sql});
}

void SoakDriver::makeDatabase()
{
    if (m_options.engine == u"sqlite") {
        // A folder of the group, as the README's recipe for several users sets it up.
        const QString folder = m_dir.filePath(QStringLiteral("db"));
        QDir().mkpath(folder);
        // The setgid bit in 02775 hands the folder's group to files created in it, and group write
        // lets each worker create the files SQLite keeps beside the database. makeUsers must have
        // run, since the group is looked up by name.
        if (root())
            ::chown(QFile::encodeName(folder).constData(), 0,
                    ::getgrnam(qPrintable(m_group))->gr_gid);
        ::chmod(QFile::encodeName(folder).constData(), root() ? 02775 : 0755);
        m_dbPath = folder + QStringLiteral("/Zettlix.db");
        DatabaseLocation location;
        location.alias = QStringLiteral("Zettlix");
        location.path = m_dbPath;
        location.configFile = QStringLiteral("(soak)");
        // Opened only for what opening does to the new path; it closes again at the return, before
        // any worker exists.
        Session session(location);
        return;
    }
    // Also tells the destructor that there is a database to drop.
    m_database = QStringLiteral("zettlix_soak_%1").arg(::getpid());
    adminSql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(m_database));
    runOrDie(QStringLiteral("bash"),
             {QStringLiteral(ZETTLIX_PG_SETUP), m_database, QStringLiteral("-h"), m_options.pgHost,
              QStringLiteral("-U"), QStringLiteral("postgres")});
    // Workers with users of their own connect under those names, so each needs a login role, and
    // the server folders must let them through to the sockets. The role zettlix_users must exist
    // by then, or CREATE ROLE fails.
    if (root()) {
        for (const QString& folder : {m_options.pgHost, m_options.standbyHost})
            if (!folder.isEmpty())
                ::chmod(QFile::encodeName(folder).constData(), 0755);
        for (const Slot& slot : m_slots)
            adminSql(
                QStringLiteral("postgres"),
                QStringLiteral("CREATE ROLE \"%1\" LOGIN IN ROLE zettlix_users").arg(slot.user));
    }
}

void SoakDriver::dropDatabase()
{
    // Whatever is left of the run goes; a failure here leaves it, and says so on stderr.
    const auto drop = [server = servers() + QStringLiteral(" dbname=postgres user=postgres")](
                          const QString& sql) {
        QProcess::execute(QStringLiteral("psql"),
                          {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"), server,
                           QStringLiteral("-c"), sql});
    };
    // FORCE ends sessions that are still connected, which would otherwise block the drop. The
    // database goes before the roles, because PostgreSQL will not drop a role that still owns
    // objects or holds rights in it.
    drop(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
    if (root())
        for (const Slot& slot : m_slots)
            drop(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(slot.user));
}

QString SoakDriver::connection(const Slot& slot) const
{
    // Both of libpq's forms name the servers: every other worker has the URI.
    const bool uri = !m_options.standbyHost.isEmpty() && (&slot - m_slots.data()) % 2 == 1;
    if (uri)
        return QStringLiteral("postgresql:///%1?host=%2,%3&user=%4&target_session_attrs=read-write")
            .arg(m_database, m_options.pgHost, m_options.standbyHost, slot.user);
    return QStringLiteral("%1 dbname=%2 user=%3").arg(servers(), m_database, slot.user);
}

// Builds the private folders that start() points the worker's environment at. It needs the
// database first, since the path or connection goes into aliases.conf. A restarted worker gets the
// same home back, with whatever its killed predecessor left there.
void SoakDriver::prepareHome(Slot& slot)
{
    slot.home = m_dir.filePath(QStringLiteral("home-%1").arg(slot.user));
    for (const char* sub : {"config/zettlix", "data", "run"})
        QDir().mkpath(slot.home + u'/' + QLatin1String(sub));
    const QString config =
        m_options.engine == u"sqlite"
            ? QStringLiteral("[Zettlix]\nEngine=sqlite\nPath=%1\n").arg(m_dbPath)
            : QStringLiteral("[Zettlix]\nEngine=postgresql\nConnection=%1\n").arg(connection(slot));
    writeFile(slot.home + QStringLiteral("/config/zettlix/aliases.conf"), config.toUtf8());
    ::chmod(QFile::encodeName(slot.home + QStringLiteral("/run")).constData(), 0700);
    // Comes last so that the folders and the configuration written above change owner too; the
    // worker runs under slot.uid, not as root.
    if (root())
        QProcess::execute(
            QStringLiteral("chown"),
            {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(slot.uid).arg(slot.gid), slot.home});
}

// Starts a worker, for the first time or after a kill. Each start raises the generation, so log1
// of a killed worker stays beside log2 of its successor and both can be checked.
void SoakDriver::start(Slot& slot)
{
    const int index = int(&slot - m_slots.data());
    ++slot.generation;
    const QString log = slot.home + QStringLiteral("/log%1").arg(slot.generation);
    // The second value is the time of the kill; 0 means that the worker was not killed.
    slot.logs.append({log, 0});
    slot.process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), slot.home);
    env.insert(QStringLiteral("USER"), slot.user);
    env.insert(QStringLiteral("LOGNAME"), slot.user);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), slot.home + QStringLiteral("/config"));
    // The system-wide search path points to the same private folder, so a configuration installed
    // on the machine cannot leak into the run.
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), slot.home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), slot.home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), slot.home + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), slot.home + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    slot.process->setProcessEnvironment(env);
    slot.process->setStandardOutputFile(slot.home + QStringLiteral("/out%1").arg(slot.generation));
    slot.process->setStandardErrorFile(slot.home + QStringLiteral("/out%1").arg(slot.generation),
                                       QIODevice::Append);
    if (root()) {
        const uid_t uid = slot.uid;
        const gid_t gid = slot.gid;
        // Runs in the child between fork and exec. The groups must change before the user, because
        // after setuid the process no longer has the right to do so. If any step fails the child
        // leaves with 127 rather than run the worker as root.
        slot.process->setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(127);
        });
    }
    // The seed gives each start its own random sequence that a later run can repeat: seed 7, slot
    // 3, generation 2 gives 7032. Seeds stay distinct while generations are below 10 and slots
    // below 100. The go file is the one run() writes; a worker started again later finds it
    // already there.
    slot.process->start(m_program,
                        {QStringLiteral("--worker"), QString::number(index),
                         QStringLiteral("--generation"), QString::number(slot.generation),
                         QStringLiteral("--log"), log, QStringLiteral("--go"),
                         m_dir.filePath(QStringLiteral("go")), QStringLiteral("--seed"),
                         QString::number(m_options.seed * 1000 + index * 10 + slot.generation)});
    if (!slot.process->waitForStarted())
        qFatal("cannot start %s", qPrintable(m_program));
}

// SIGKILL leaves the worker no chance to finish a write or its log. The time is noted after the
// wait, so that it does not lie before the worker's last action, and a time already noted is kept.
void SoakDriver::kill(Slot& slot)
{
    ::kill(pid_t(slot.process->processId()), SIGKILL);
    slot.process->waitForFinished(30000);
    if (!slot.logs.isEmpty() && slot.logs.last().second == 0)
        slot.logs.last().second = now();
}

// Sources the script in a fresh shell and calls one of its functions with the server folders set
// for that call. The command is not quoted, so it may carry an argument, as in "pg_restart fast".
// Passing all four values to one arg() call fills them in a single pass, so a percent sign in a
// path is not taken for a placeholder.
void SoakDriver::serverCommand(const QString& command) const
{
    runOrDie(QStringLiteral("bash"),
             {QStringLiteral("-c"),
              QStringLiteral("source '%1' && ZETTLIX_PG_DIR='%2' ZETTLIX_PG_STANDBY_DIR='%3' %4")
                  .arg(QStringLiteral(ZETTLIX_PG_SCRIPT), m_options.pgHost, m_options.standbyHost,
                       command)});
}

void SoakDriver::restartServer(const QString& mode)
{
    serverCommand(QStringLiteral("pg_restart ") + mode);
}

void SoakDriver::failOver()
{
    serverCommand(QStringLiteral("pg_fail_over"));
    // Taken once the command has returned. A value other than 0 is also how run() knows that a
    // failover took place.
    m_promotedAt = now();
}

void SoakDriver::readOnlySpell(bool on)
{
    // A new file mode does not touch descriptors already open, so it bites when a worker opens the
    // file again. The mode restored keeps group write where the workers are separate users.
    if (m_options.engine == u"sqlite") {
        ::chmod(QFile::encodeName(m_dbPath).constData(), on ? 0444 : (root() ? 0664 : 0644));
        return;
    }
    // The database default is read when a session begins, so switching it on also ends the other
    // sessions; its own is spared to let the block finish. Switching it off starts from a session
    // that is itself read-only by default, hence the explicit BEGIN READ WRITE around the change.
    if (on)
        adminSql(
            m_database,
            QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET "
                           "default_transaction_read_only = on', current_database()); "
                           "PERFORM pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                           "datname = current_database() AND pid <> pg_backend_pid(); END $$"));
    else
        adminSql(m_database, QStringLiteral("BEGIN READ WRITE; DO $$ BEGIN EXECUTE "
                                            "format('ALTER DATABASE %I RESET "
                                            "default_transaction_read_only', current_database()); "
                                            "END $$; COMMIT"));
}

// Lays out the whole plan first, then works through it in order of time on this thread, so a slow
// fault delays the next one instead of overlapping it.
void SoakDriver::injectFaults(qint64 end)
{
    const qint64 span = end - now();
    struct Fault
    {
        qint64 at;
        QString what;
    };
    QList<Fault> plan;
    // Turns a share of the remaining time into a clock time: with 100 s left, 0.2 is 20 s from
    // now.
    const auto at = [&](double share) { return end - span + qint64(double(span) * share); };
    if (m_options.faults.contains(QStringLiteral("kill")))
        for (double share : {0.2, 0.45, 0.7, 0.9})
            plan.append({at(share), QStringLiteral("kill")});
    // These two restarts are the 2 that run() adds to the outages; the numbers must change
    // together.
    if (m_options.faults.contains(QStringLiteral("restart")) && m_options.engine == u"postgresql") {
        plan.append({at(0.3), QStringLiteral("restart fast")});
        plan.append({at(0.65), QStringLiteral("restart immediate")});
    }
    if (m_options.faults.contains(QStringLiteral("failover")) && !m_options.standbyHost.isEmpty())
        plan.append({at(0.4), QStringLiteral("failover")});
    if (m_options.faults.contains(QStringLiteral("readonly"))) {
        plan.append({at(0.5), QStringLiteral("readonly on")});
        // Half a second into the read-only spell, so the replacement, started about 300 ms after
        // the kill, comes up while writes are still refused.
        plan.append({at(0.5) + Second / 2, QStringLiteral("kill")});
        plan.append({at(0.5) + 2 * Second, QStringLiteral("readonly off")});
    }
    std::sort(plan.begin(), plan.end(), [](const Fault& a, const Fault& b) { return a.at < b.at; });
    quint32 pick = m_options.seed;
    for (const Fault& fault : std::as_const(plan)) {
        sleepUntil(fault.at);
        std::fprintf(stderr, "zettlix_soak: %s\n", qPrintable(fault.what));
        if (fault.what == u"kill") {
            // A linear congruential step that wraps at 32 bits, so the same seed picks the same
            // victims. Seed 1 gives 1103527590, which with four workers is slot 2.
            pick = pick * 1103515245u + 12345u;
            Slot& slot = m_slots[std::size_t(pick % m_slots.size())];
            kill(slot);
            QThread::msleep(300);
            start(slot);
        } else if (fault.what == u"failover") {
            failOver();
        } else if (fault.what.startsWith(u"restart")) {
            // The part after the space is the mode: "restart fast" passes "fast".
            restartServer(fault.what.section(u' ', 1));
        } else {
            // "readonly off" does not end in "on", so it switches the spell off.
            readOnlySpell(fault.what.endsWith(u"on"));
        }
    }
    sleepUntil(end);
}

// The driver's own way into the database, for seeding the journal and reading the results. It goes
// through servers(), so after a failover it reaches the promoted server.
DatabaseLocation SoakDriver::adminLocation() const
{
    DatabaseLocation location;
    location.alias = QStringLiteral("Zettlix");
    location.configFile = QStringLiteral("(soak)");
    if (m_options.engine == u"sqlite") {
        location.path = m_dbPath;
    } else {
        location.kind = DatabaseLocation::Kind::Postgres;
        location.connection =
            QStringLiteral("%1 dbname=%2 user=postgres").arg(servers(), m_database);
        location.expectedUser = QStringLiteral("postgres");
    }
    return location;
}

void SoakDriver::seedOldJournal() const
{
    // Entries of 31 to 60 days ago, as a month of a group's work leaves them: the writes of
    // the run prune them.
    const QString sql =
        m_options.engine == u"sqlite"
            ? QStringLiteral(
                  R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
                     INSERT INTO zettlix_journal (at, kind, "Zeitmarke", "Absender", "Betref", "Privat", who)
                     SELECT strftime('%Y-%m-%d %H:%M:%S', 'now', '-' || (31 + i % 30) || ' days'),
                            'changed', '2026-01-01 00:00:00', 'alt', 'Alt ' || i, 0, 'alt' FROM n)")
            : QStringLiteral(
                  R"(INSERT INTO zettlix_journal (at, kind, "Zeitmarke", "Absender", "Betref", "Privat", who)
                     SELECT timezone('UTC', now()) - (31 + i % 30) * interval '1 day',
                            'changed', '2026-01-01 00:00:00', 'alt', 'Alt ' || i, FALSE, 'alt'
                     FROM generate_series(1, %1) i)");
    Session session(adminLocation());
    session.execSql(sql.arg(OldJournalEntries));
}

JournalFigures SoakDriver::journalFigures() const
{
    Session session(adminLocation());
    // Must have the form in which each engine stores the time. For SQLite that is text with fixed
    // widths, year first, so comparing the strings compares the times.
    const QString old = m_options.engine == u"sqlite"
                            ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', 'now', '-30 days')")
                            : QStringLiteral("timezone('UTC', now()) - interval '30 days'");
    // CASE without ELSE gives NULL for younger entries and count() skips those, so one pass yields
    // both the total and the old ones. An aggregate without GROUP BY returns one row even for an
    // empty table.
    QSqlQuery query = session.prepare(
        QStringLiteral("SELECT count(*), count(CASE WHEN at < %1 THEN 1 END) FROM zettlix_journal")
            .arg(old));
    session.exec(query);
    query.next();
    return {OldJournalEntries, query.value(0).toInt(), query.value(1).toInt()};
}

QList<FinalRow> SoakDriver::finalRows() const
{
    Session session(adminLocation());
    // UNION ALL keeps equal rows, which UNION would merge, hiding duplicates from the check. The
    // columns stand in the order of FinalRow's fields.
    QSqlQuery query = session.prepare(QStringLiteral(
        R"(SELECT 'notiz', "Betref", "Absender", "Notiz" FROM notiz
           UNION ALL SELECT 'no_loe', "Betref", "Absender", "Notiz" FROM no_loe)"));
    session.exec(query);
    QList<FinalRow> rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString(),
                     query.value(2).toString(), query.value(3).toString()});
    return rows;
}

// The old journal entries must be in place before the first worker starts, and the tables are read
// only after the last one has ended.
int SoakDriver::run()
{
    makeUsers();
    makeDatabase();
    seedOldJournal();
    for (Slot& slot : m_slots) {
        prepareHome(slot);
        start(slot);
    }
    // Every worker is ready: its program is up, its watcher watching.
    const qint64 readyBy = now() + 120 * Second;
    // Only the ready flag is used here, so the worker number and kill time passed are mere
    // fillers. The deadline of 120 s is shared by all the workers, not granted to each.
    for (const Slot& slot : m_slots)
        while (!readLog(slot.logs.last().first, 0, 0).ready) {
            if (now() > readyBy || slot.process->state() == QProcess::NotRunning)
                qFatal("worker %s did not get ready; see %s", qPrintable(slot.user),
                       qPrintable(slot.home));
            QThread::msleep(20);
        }
    // A start 0.2 s ahead gives the workers time to find the file and begin together. It holds
    // start and end in nanoseconds, separated by a space.
    const qint64 start = now() + Second / 5;
    const qint64 end = start + m_options.seconds * Second;
    writeFile(m_dir.filePath(QStringLiteral("go")),
              QByteArray::number(start) + ' ' + QByteArray::number(end));
    ::chmod(QFile::encodeName(m_dir.filePath(QStringLiteral("go"))).constData(), 0644);
    injectFaults(end);
    // A worker still busy two minutes after its turn to be waited for is killed, which marks its
    // log as cut off just as a planned kill does.
    for (Slot& slot : m_slots)
        if (!slot.process->waitForFinished(120000))
            kill(slot);
    // Does no harm if the spell is already over: it sets the same file mode or resets the same
    // default again.
    if (m_options.faults.contains(QStringLiteral("readonly")))
        readOnlySpell(false);

    // One log per start, not per worker; those of one slot carry the same number, so a killed
    // worker and its successors count as one.
    QList<WorkerLog> logs;
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        for (const auto& [path, killedAt] : std::as_const(m_slots[i].logs))
            logs.append(readLog(path, int(i), killedAt));
    // Must match what injectFaults did, since check() allows one box per outage and counts those
    // beyond. SQLite has no server to lose, so it stays 0.
    int outages = 0;
    if (m_options.engine == u"postgresql")
        outages =
            (m_options.faults.contains(QStringLiteral("restart")) ? 2 : 0) + (m_promotedAt ? 1 : 0);
    Figures figures = check(logs, finalRows(), double(m_options.seconds), outages);
    // Without a failover the figure keeps its -1. The call may add findings, so it comes before
    // they are printed.
    if (m_promotedAt)
        figures.failoverSeconds = secondsToStoreAgain(logs, m_promotedAt, figures.findings);
    figures.journal = journalFigures();
    const QString faults = m_options.faults.isEmpty()
                               ? QStringLiteral("none")
                               : QStringList(m_options.faults.values()).join(u',');
    std::printf("%s", qPrintable(table(QStringLiteral("Soak on %1: %2 processes, %3 s, faults: %4")
                                           .arg(m_options.engine)
                                           .arg(m_options.processes)
                                           .arg(m_options.seconds)
                                           .arg(faults),
                                       figures)));
    for (const QString& finding : figures.findings)
        std::fprintf(stderr, "zettlix_soak: %s\n", qPrintable(finding));
    // The exit code carries the verdict: 0 for a clean run, 1 otherwise.
    return figures.clean() ? 0 : 1;
}

} // namespace zettlix::soak

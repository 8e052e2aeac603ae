// Change monitoring: latency from another session's commit to OnChange (which runs the
// tray form's NotifyChange), with the engine's file watch and with the one-second timer
// alone; and the processor time an idle running Zettlix takes.
// Usage: bench_monitor [commits] [idle seconds]

#include "Application.h"
#include "BenchSupport.h"
#include "Engine.h"
#include "TAenderungThread.h"
#include "TRefresher.h"
#include "UserName.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace zettlix;
using namespace zettlix::bench;
using Clock = std::chrono::steady_clock;

namespace {

struct Latencies
{
    double p50 = 0;
    double p95 = 0;
    double max = 0;
};

Latencies measure(const DatabaseLocation& location, int commits, bool hints)
{
    auto session = std::make_shared<Session>(location);
    session->setChangeHints(hints);
    auto* watcher = new TAenderungThread(session);
    std::atomic<long long> committedAt{0};
    std::vector<double> latencies;
    QEventLoop loop;
    // Only a commit that is still waiting for its announcement counts.
    watcher->OnChange = [&](QObject*) {
        const auto now = Clock::now().time_since_epoch().count();
        const long long at = committedAt.exchange(0);
        if (at == 0)
            return;
        latencies.push_back(double(now - at) / 1e6);
        loop.quit();
    };
    watcher->Resume();

    // The other user: a session of its own in a thread of its own.
    std::atomic<int> request{0};
    std::atomic<bool> stop{false};
    QThread* writer = QThread::create([&] {
        Session other(location);
        int done = 0;
        while (!stop) {
            if (request.load() == done) {
                QThread::usleep(200);
                continue;
            }
            QSqlQuery insert = other.prepare(QStringLiteral(
                R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Privat") VALUES (?, ?, ?, FALSE))"));
            insert.addBindValue(QStringLiteral("2026-12-15 10:00:00"));
            insert.addBindValue(currentLoginName()); // another session of the same user
            insert.addBindValue(
                QStringLiteral("n%1-%2-%3").arg(hints).arg(++done).arg(std::rand()));
            other.exec(insert);
            committedAt = Clock::now().time_since_epoch().count();
        }
    });
    writer->start();
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int i = 0; i < commits; ++i) {
        // Commits come at random moments, not in step with the timer.
        QTimer::singleShot(50 + int(std::rand() % 400), [&] { ++request; });
        timeout.start(5000);
        loop.exec();
        timeout.stop();
        committedAt = 0;
    }
    stop = true;
    writer->wait();
    delete writer;
    watcher->Terminate();
    watcher->wait();
    delete watcher;
    FreeRefresher();

    std::sort(latencies.begin(), latencies.end());
    Latencies result;
    if (!latencies.empty()) {
        result.p50 = latencies[latencies.size() / 2];
        result.p95 = latencies[std::min(latencies.size() - 1, latencies.size() * 95 / 100)];
        result.max = latencies.back();
    }
    std::printf("  %zu of %d commits announced\n", latencies.size(), commits);
    return result;
}

struct Idle
{
    double program = 0; // share of one core, in %
    double backend = 0;
};

// The other backends of the program's database: the program's own connection.
QList<qint64> backendsOf(const QString& connection)
{
    DatabaseLocation location = *benchPostgres();
    location.connection = connection;
    Session session(location);
    QSqlQuery query = session.prepare(QStringLiteral(
        "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
        "pg_backend_pid()"));
    session.exec(query);
    QList<qint64> pids;
    while (query.next())
        pids << query.value(0).toLongLong();
    return pids;
}

// Starts the program (on the database that the PostgreSQL connection names, or on its
// own SQLite default), lets it settle, and measures its processor time while nothing
// happens.
Idle idleProgram(const QString& postgres, int seconds)
{
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    if (!postgres.isEmpty()) {
        QDir().mkpath(home.filePath(QStringLiteral("config/zettlix")));
        QFile config(home.filePath(QStringLiteral("config/zettlix/aliases.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return {};
        config.write(
            QStringLiteral("[Zettlix]\nEngine=postgresql\nConnection=%1\n").arg(postgres).toUtf8());
    }
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZETTLIX_PROGRAM), {});
    if (!program.waitForStarted())
        return {};
    QThread::sleep(2); // past the start-up
    const QList<qint64> backends = postgres.isEmpty() ? QList<qint64>() : backendsOf(postgres);
    const auto backendTime = [&backends] {
        double total = 0;
        for (qint64 pid : backends)
            total += cpuSeconds(pid);
        return total;
    };
    const double before = cpuSeconds(program.processId());
    const double backendBefore = backendTime();
    QThread::sleep(static_cast<unsigned long>(seconds));
    const double after = cpuSeconds(program.processId());
    const double backendAfter = backendTime();
    program.kill();
    program.waitForFinished();
    return {100.0 * (after - before) / double(seconds),
            100.0 * (backendAfter - backendBefore) / double(seconds)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qtApplication(argc, argv);
    Application application;
    const int commits = argc > 1 ? std::atoi(argv[1]) : 100;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 60;

    QTemporaryDir dir;
    DatabaseLocation location;
    location.alias = QStringLiteral("Bench");
    location.path = dir.filePath(QStringLiteral("bench.db"));
    location.configFile = QStringLiteral("(bench)");

    std::printf("latency from a foreign commit to NotifyChange, SQLite, %d commits\n", commits);
    const Latencies pushed = measure(location, commits, true);
    report("with the file watch: p50", pushed.p50, "ms", NoFloor, "<= 50 ms");
    print("with the file watch: p95", pushed.p95, "ms");
    const Latencies timed = measure(location, commits, false);
    report("with the timer alone: p50", timed.p50, "ms", NoFloor, "<= 1100 ms");
    print("with the timer alone: p95", timed.p95, "ms");

    if (const auto postgres = benchPostgres()) {
        std::printf("latency from a foreign commit to NotifyChange, PostgreSQL, %d commits\n",
                    commits);
        const Latencies notified = measure(*postgres, commits, true);
        report("with LISTEN/NOTIFY: p50", notified.p50, "ms", NoFloor, "<= 50 ms");
        print("with LISTEN/NOTIFY: p95", notified.p95, "ms");
    }

    // An idle running program: the real one, on the offscreen platform; on SQLite, and on
    // PostgreSQL with its server backend, side by side in one run.
    const Idle sqlite = idleProgram({}, idleSeconds);
    report("idle program on SQLite: share of one core", sqlite.program, "%", NoFloor, "<= 0.5 %");
    if (const auto postgres = benchPostgres()) {
        const Idle pg = idleProgram(postgres->connection, idleSeconds);
        report("idle program on PostgreSQL: share of one core", pg.program, "%", NoFloor,
               "<= 0.5 %");
        report("its server backend: share of one core", pg.backend, "%", NoFloor, "<= 0.5 %");
        print("program on PostgreSQL less program on SQLite", pg.program - sqlite.program,
              "% of a core");
    }
    return 0;
}

// A workgroup on one PostgreSQL server: N simulated desktops, each with the program's own
// change watcher on a connection of its own (LISTEN included), while one writer commits
// notes. Prints the time from a commit until every desktop has announced it (p50, p99,
// max over all desktops and commits), the server's processor time at rest and under that
// load, and the connections used. The floor is one desktop, measured in the same run.
// Local servers only: the server's processes are read from /proc.
// Usage: bench_desktops [desktops] [commits] [idle seconds]   (needs ZETTLIX_BENCH_PG)

#include "Application.h"
#include "BenchSupport.h"
#include "TAenderungThread.h"
#include "TRefresher.h"
#include "UserName.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace zettlix;
using namespace zettlix::bench;
using Clock = std::chrono::steady_clock;

namespace {

double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which may hold spaces itself.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           double(sysconf(_SC_CLK_TCK));
}

qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// Every process of the server: the postmaster and all it started.
double serverCpuSeconds(Session& session)
{
    QSqlQuery query = session.prepare(QStringLiteral("SELECT pid FROM pg_stat_activity"));
    session.exec(query);
    QList<qint64> pids;
    while (query.next())
        pids << query.value(0).toLongLong();
    double total = pids.isEmpty() ? 0 : cpuSeconds(parentOf(pids.first()));
    for (qint64 pid : pids)
        total += cpuSeconds(pid);
    return total;
}

int clientConnections(Session& session)
{
    QSqlQuery query = session.prepare(QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' "
        "AND datname = current_database()"));
    session.exec(query);
    return query.next() ? query.value(0).toInt() : -1;
}

struct Figures
{
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    int missed = 0;
    double idleCorePercent = 0;
    double loadCorePercent = 0;
    int connections = 0;
};

Figures run(const DatabaseLocation& location, int desktops, int commits, int idleSeconds)
{
    Session observer(location);
    std::vector<TAenderungThread*> watchers;
    std::vector<long long> seenAt(std::size_t(desktops), 0);
    int seen = 0;
    QEventLoop loop;
    for (int i = 0; i < desktops; ++i) {
        auto* watcher = new TAenderungThread(std::make_shared<Session>(location));
        watcher->OnChange = [&, i](QObject*) {
            if (seenAt[std::size_t(i)] == 0) {
                seenAt[std::size_t(i)] = Clock::now().time_since_epoch().count();
                if (++seen == desktops)
                    loop.quit();
            }
        };
        watcher->Resume();
        watchers.push_back(watcher);
    }
    Figures figures;
    figures.connections = clientConnections(observer);

    // At rest: every desktop connected and listening, nothing written.
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    double before = serverCpuSeconds(observer);
    QTimer::singleShot(idleSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    figures.idleCorePercent = 100.0 * (serverCpuSeconds(observer) - before) / idleSeconds;

    // Another user's session commits a note; every desktop must announce it.
    Session writer(location);
    std::vector<double> latencies;
    QElapsedTimer loadTime;
    loadTime.start();
    before = serverCpuSeconds(observer);
    for (int c = 0; c < commits; ++c) {
        std::fill(seenAt.begin(), seenAt.end(), 0);
        seen = 0;
        QSqlQuery insert = writer.prepare(QStringLiteral(
            R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Privat") VALUES (?, ?, ?, FALSE))"));
        insert.addBindValue(QStringLiteral("2026-12-15 10:00:00"));
        insert.addBindValue(currentLoginName());
        insert.addBindValue(QStringLiteral("d%1-%2-%3").arg(desktops).arg(c).arg(std::rand()));
        writer.exec(insert);
        const long long committed = Clock::now().time_since_epoch().count();
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(5000);
        if (seen < desktops)
            loop.exec();
        for (long long at : seenAt) {
            if (at == 0)
                ++figures.missed;
            else
                latencies.push_back(double(at - committed) / 1e6);
        }
        // The next commit at a random moment, not in step with anything.
        QTimer::singleShot(100 + std::rand() % 200, &loop, &QEventLoop::quit);
        loop.exec();
    }
    figures.loadCorePercent =
        100.0 * (serverCpuSeconds(observer) - before) / (double(loadTime.elapsed()) / 1000.0);

    for (TAenderungThread* watcher : watchers) {
        watcher->Terminate();
        watcher->wait();
        delete watcher;
    }
    FreeRefresher();
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        figures.p50 = latencies[latencies.size() / 2];
        figures.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
        figures.max = latencies.back();
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qtApplication(argc, argv);
    Application application;
    const int desktops = argc > 1 ? std::atoi(argv[1]) : 200;
    const int commits = argc > 2 ? std::atoi(argv[2]) : 30;
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 10;
    const auto postgres = benchPostgres();
    if (!postgres) {
        std::printf("bench_desktops needs a PostgreSQL server: see bench/run-postgres.sh\n");
        return 0;
    }

    std::printf("one desktop (the floor), %d commits\n", commits);
    const Figures floor = run(*postgres, 1, commits, idleSeconds);
    print("announced after: p50", floor.p50, "ms");
    print("announced after: p99", floor.p99, "ms");
    print("server at rest: share of one core", floor.idleCorePercent, "%");

    std::printf("%d desktops, %d commits\n", desktops, commits);
    const Figures many = run(*postgres, desktops, commits, idleSeconds);
    print("connections of the desktops (one each)", many.connections, "");
    print("every desktop announced after: p50", many.p50, "ms");
    print("every desktop announced after: p99 (goal <= 100 ms at 200)", many.p99, "ms");
    print("every desktop announced after: max", many.max, "ms");
    print("announcements missed (5 s)", many.missed, "");
    print("p99 against the floor's p99", many.p99 / std::max(floor.p99, 0.001), "x");
    print("server at rest: share of one core (goal <= 1 % at 500)", many.idleCorePercent, "%");
    print("server under the writes: share of one core", many.loadCorePercent, "%");
    return 0;
}

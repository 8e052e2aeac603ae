// A workgroup on one PostgreSQL server: N simulated desktops, each a connection of its
// own that listens for the program's notification and, when notified, runs what the
// program's change watcher runs (the change counters, then its view's current row);
// when idle, it asks nothing, as the program does (libpq notices a dropped connection by
// itself). A writer commits notes meanwhile. The desktops are driven without
// blocking from one thread, so the server, not this process, sets the pace.
//
// Prints the time from a commit until every desktop has read it (p50, p99, max over all
// desktops and commits), the server's processor time at rest and under the writes, and
// the connections used. The floor is one desktop, measured in the same run. Local servers
// only: the server's processes are read from /proc.
// Usage: bench_desktops [desktops] [commits] [idle seconds]   (needs ZETTLIX_BENCH_PG)

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

using namespace zettlix::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* CounterSql = "SELECT tbl, seq FROM zettlix_changes";
// The watcher's view reads its current row again: the first note's key.
constexpr const char* ViewSql = R"(SELECT "Zeitmarke", "Absender", "Betref" FROM notiz )"
                                R"(ORDER BY "Zeitmarke", "Absender", "Betref" LIMIT 1)";
constexpr int NotesInTheTable = 10000;

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

Connection connect(const std::string& parameters)
{
    Connection connection(PQconnectdb(parameters.c_str()), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        std::fprintf(stderr, "bench_desktops: %s", PQerrorMessage(connection.get()));
        std::exit(1);
    }
    return connection;
}

void exec(PGconn* connection, const std::string& sql)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection, sql.c_str()), &PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "bench_desktops: %s", PQerrorMessage(connection));
        std::exit(1);
    }
}

// Every process of the server: the postmaster and all it started.
double serverCpuSeconds(PGconn* observer)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(observer, "SELECT pid FROM pg_stat_activity"), &PQclear);
    double total = 0;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const long pid = std::atol(PQgetvalue(result.get(), row, 0));
        if (row == 0)
            total += cpuSeconds(parentOf(pid));
        total += cpuSeconds(pid);
    }
    return total;
}

int clientConnections(PGconn* observer)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(observer, "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client "
                         "backend' AND datname = current_database()"),
        &PQclear);
    return std::atoi(PQgetvalue(result.get(), 0, 0));
}

long long now()
{
    return Clock::now().time_since_epoch().count();
}

// One desktop: notified, it reads the counters, then its view; `readAt` is when it has.
struct Desktop
{
    Connection connection{nullptr, &PQfinish};
    int queriesLeft = 0;
    long long readAt = 0;

    void send(const char* sql)
    {
        if (!PQsendQuery(connection.get(), sql)) {
            std::fprintf(stderr, "bench_desktops: %s", PQerrorMessage(connection.get()));
            std::exit(1);
        }
    }
    void notified()
    {
        if (queriesLeft == 0) {
            queriesLeft = 2;
            send(CounterSql);
        }
    }
    // Reads what the server sent; returns true when the view has just been read.
    bool read()
    {
        PGconn* c = connection.get();
        if (!PQconsumeInput(c)) {
            std::fprintf(stderr, "bench_desktops: %s", PQerrorMessage(c));
            std::exit(1);
        }
        bool done = false;
        while (queriesLeft > 0 && !PQisBusy(c)) {
            while (PGresult* result = PQgetResult(c))
                PQclear(result);
            if (--queriesLeft == 1)
                send(ViewSql);
            else if (queriesLeft == 0)
                done = true;
        }
        while (PGnotify* notify = PQnotifies(c)) {
            PQfreemem(notify);
            notified();
        }
        return done;
    }
};

struct Figures
{
    double p50 = 0, p99 = 0, max = 0;
    int missed = 0;
    double idleCorePercent = 0, loadCorePercent = 0;
    int connections = 0;
};

// Serves the desktops until `until` (a steady-clock count) or, when `stopWhenAllRead`, until
// every desktop has read since the last reset.
void serve(std::vector<Desktop>& desktops, long long until, bool stopWhenAllRead)
{
    std::vector<pollfd> fds(desktops.size());
    for (std::size_t i = 0; i < desktops.size(); ++i)
        fds[i] = {PQsocket(desktops[i].connection.get()), POLLIN, 0};
    std::size_t unread = 0;
    for (const Desktop& desktop : desktops)
        unread += desktop.readAt == 0;
    while (now() < until && !(stopWhenAllRead && unread == 0)) {
        const int waitMs = int(std::max<long long>(1, (until - now()) / 1000000));
        if (poll(fds.data(), fds.size(), std::min(waitMs, 1000)) < 0)
            std::exit(1);
        const long long t = now();
        for (std::size_t i = 0; i < desktops.size(); ++i) {
            Desktop& desktop = desktops[i];
            if ((fds[i].revents & POLLIN) && desktop.read() && desktop.readAt == 0) {
                desktop.readAt = t;
                --unread;
            }
        }
    }
}

Figures run(const std::string& parameters, int count, int commits, int idleSeconds)
{
    Connection observer = connect(parameters);
    std::vector<Desktop> desktops(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < desktops.size(); ++i) {
        desktops[i].connection = connect(parameters);
        // As the program starts: its first read, and then it listens.
        exec(desktops[i].connection.get(), CounterSql);
        exec(desktops[i].connection.get(), ViewSql);
        exec(desktops[i].connection.get(), "LISTEN zettlix_changes");
        PQsetnonblocking(desktops[i].connection.get(), 1);
    }
    Figures figures;
    figures.connections = clientConnections(observer.get());

    // A backend flushes its statistics once after ten idle seconds: past that, at rest.
    serve(desktops, now() + 12 * 1000000000LL, false);
    double before = serverCpuSeconds(observer.get());
    serve(desktops, now() + idleSeconds * 1000000000LL, false);
    figures.idleCorePercent = 100.0 * (serverCpuSeconds(observer.get()) - before) / idleSeconds;

    Connection writer = connect(parameters);
    std::vector<double> latencies;
    const long long loadStart = now();
    before = serverCpuSeconds(observer.get());
    for (int c = 0; c < commits; ++c) {
        for (Desktop& desktop : desktops)
            desktop.readAt = 0;
        exec(writer.get(),
             "INSERT INTO notiz (\"Zeitmarke\", \"Absender\", \"Betref\", \"Privat\") "
             "VALUES ('2026-12-15 10:00:00', current_user, 'd" +
                 std::to_string(count) + "-" + std::to_string(c) + "-" +
                 std::to_string(std::rand()) + "', FALSE)");
        const long long committed = now();
        serve(desktops, committed + 5000000000LL, true);
        for (const Desktop& desktop : desktops) {
            if (desktop.readAt == 0)
                ++figures.missed;
            else
                latencies.push_back(double(desktop.readAt - committed) / 1e6);
        }
        // The next commit at a random moment.
        serve(desktops, now() + (100 + std::rand() % 200) * 1000000LL, false);
    }
    figures.loadCorePercent =
        100.0 * (serverCpuSeconds(observer.get()) - before) / (double(now() - loadStart) / 1e9);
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
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const int commits = argc > 2 ? std::atoi(argv[2]) : 30;
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 30;
    const char* parameters = std::getenv("ZETTLIX_BENCH_PG");
    if (!parameters) {
        std::printf("bench_desktops needs a PostgreSQL server: see bench/run-postgres.sh\n");
        return 0;
    }
    // The notes a desktop's view reads on every change.
    {
        Connection filler = connect(parameters);
        exec(filler.get(),
             "INSERT INTO notiz (\"Zeitmarke\", \"Absender\", \"Betref\", \"Notiz\", \"Privat\") "
             "SELECT '2026-12-14 10:00:00', current_user, 'n' || i, repeat('x', 200), FALSE "
             "FROM generate_series(1, " +
                 std::to_string(NotesInTheTable) + ") i ON CONFLICT DO NOTHING");
    }

    std::printf("one desktop (the floor), %d commits, %d notes\n", commits, NotesInTheTable);
    const Figures floor = run(parameters, 1, commits, idleSeconds);
    print("read after: p50", floor.p50, "ms");
    print("read after: p99", floor.p99, "ms");
    print("server at rest: share of one core", floor.idleCorePercent, "%");

    std::printf("%d desktops, %d commits\n", count, commits);
    const Figures many = run(parameters, count, commits, idleSeconds);
    print("connections of the desktops (one each)", many.connections, "");
    print("every desktop has read after: p50", many.p50, "ms");
    report("every desktop has read after: p99", many.p99, "ms", floor.p99, "<= 100 ms at 200");
    print("every desktop has read after: max", many.max, "ms");
    print("reads missed (5 s)", many.missed, "");
    print("p99 against the floor's p99", many.p99 / std::max(many.p99 > 0 ? floor.p99 : 1, 0.001),
          "x");
    report("server at rest: share of one core", many.idleCorePercent, "%", NoFloor,
           "<= 1 % at 500");
    print("server under the writes: share of one core", many.loadCorePercent, "%");
    return 0;
}

// What a standby costs a write: the same note written on a server alone and on a server
// that streams to a standby, under each setting of synchronous_commit, in turns, so that
// the machine's load meets them all alike.
//
//   ZETTLIX_BENCH_PG=... ZETTLIX_BENCH_PG_REPLICATED=... bench_replication [writes]
//
// bench_replication.sh starts the servers.

#include "BenchSupport.h"
#include "Engine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zettlix;
using namespace zettlix::bench;

namespace {

struct Setup
{
    const char* what;
    std::shared_ptr<Session> session;
    std::vector<double> times;
};

// One note, as the program writes it: a transaction of its own that takes the table's
// counter first.
void writeNote(Session& session, int number)
{
    Session::Transaction transaction(session);
    session.noteWrite(QStringLiteral("notiz"));
    QSqlQuery& insert = session.prepareKept(QStringLiteral(
        R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat") VALUES (?, ?, ?, ?, ?))"));
    insert.addBindValue(
        Engine::encodeDateTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0)).addSecs(number)));
    insert.addBindValue(QStringLiteral("bench"));
    insert.addBindValue(QStringLiteral("Notiz %1").arg(number));
    insert.addBindValue(QStringLiteral("Termin am Donnerstag mit der Abteilung, bitte die "
                                       "Unterlagen mitbringen. ")
                            .repeated(8));
    insert.addBindValue(false);
    session.exec(insert);
    transaction.commit();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int writes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
    const auto single = benchPostgres("ZETTLIX_BENCH_PG");
    const auto replicated = benchPostgres("ZETTLIX_BENCH_PG_REPLICATED");
    if (!single || !replicated) {
        std::fprintf(stderr, "bench_replication: ZETTLIX_BENCH_PG and "
                             "ZETTLIX_BENCH_PG_REPLICATED name the servers "
                             "(bench_replication.sh starts them)\n");
        return 2;
    }
    try {
        std::vector<Setup> setups;
        setups.push_back({"a write, one server alone", std::make_shared<Session>(*single), {}});
        // The standby is synchronous on the server; each session chooses how long its
        // commit waits for it.
        for (const auto& [what, setting] :
             {std::pair{"a write, standby asynchronous (local)", "local"},
              std::pair{"a write, standby synchronous (remote_write)", "remote_write"},
              std::pair{"a write, standby synchronous (on)", "on"},
              std::pair{"a write, standby synchronous (remote_apply)", "remote_apply"}}) {
            auto session = std::make_shared<Session>(*replicated);
            session->execSql(
                QStringLiteral("SET synchronous_commit = %1").arg(QLatin1String(setting)));
            setups.push_back({what, session, {}});
        }
        for (Setup& setup : setups)
            setup.session->execSql(
                QStringLiteral("DELETE FROM notiz WHERE \"Absender\" = 'bench'"));
        // In turns of ten: every setting meets the same moments of the machine.
        int number = 0;
        for (int done = 0; done < writes; done += 10)
            for (Setup& setup : setups)
                for (int i = 0; i < 10; ++i) {
                    const int note = ++number;
                    setup.times.push_back(medianMs(1, [&] { writeNote(*setup.session, note); }));
                }
        const double floor = median(setups.front().times);
        report(setups.front().what, floor, "ms");
        for (std::size_t i = 1; i < setups.size(); ++i)
            report(setups[i].what, median(setups[i].times), "ms", floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_replication: %s\n", e.what());
        return 1;
    }
    return 0;
}

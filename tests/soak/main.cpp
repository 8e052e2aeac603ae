// The soak: N programs of the notes window at work on one database for T seconds, each
// as a user of its own, with faults if asked; then what they acknowledged is checked
// against the database and against each other.
//
//   zettlix_soak [--engine sqlite|postgresql] [--processes N] [--seconds T]
//                [--faults kill,restart,readonly,failover] [--pghost SOCKET-FOLDER]
//                [--standby SOCKET-FOLDER] [--seed S]
//
// Exits with 1 when any fault count is above zero. --pghost defaults to
// ZETTLIX_TEST_PGHOST, the server that scripts/test starts. A failover kills the server
// of --pghost and promotes its synchronous standby of --standby (failover.sh sets both
// up).

#include "SoakDriver.h"
#include "SoakWorker.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

int worker(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption index(QStringLiteral("worker"), {}, QStringLiteral("n"));
    const QCommandLineOption generation(QStringLiteral("generation"), {}, QStringLiteral("n"));
    const QCommandLineOption log(QStringLiteral("log"), {}, QStringLiteral("path"));
    const QCommandLineOption go(QStringLiteral("go"), {}, QStringLiteral("path"));
    const QCommandLineOption standby(
        QStringLiteral("standby"),
        QStringLiteral("socket folder of the server's synchronous standby (failover)"),
        QStringLiteral("folder"));
    const QCommandLineOption seed(QStringLiteral("seed"), {}, QStringLiteral("n"));
    parser.addOptions({index, generation, log, go, seed});
    parser.process(app);
    zettlix::soak::WorkerOptions options;
    options.worker = parser.value(index).toInt();
    options.generation = parser.value(generation).toInt();
    options.logPath = parser.value(log);
    options.goPath = parser.value(go);
    options.seed = parser.value(seed).toUInt();
    zettlix::soak::SoakWorker soak(options);
    return soak.run();
}

int driver(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption engine(QStringLiteral("engine"),
                                    QStringLiteral("sqlite or postgresql"),
                                    QStringLiteral("engine"), QStringLiteral("sqlite"));
    const QCommandLineOption processes(QStringLiteral("processes"), QStringLiteral("programs"),
                                       QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("length of the run"),
                                     QStringLiteral("t"), QStringLiteral("60"));
    const QCommandLineOption faults(
        QStringLiteral("faults"),
        QStringLiteral("kill, restart (PostgreSQL), readonly, failover (with --standby)"),
        QStringLiteral("list"));
    const QCommandLineOption pgHost(
        QStringLiteral("pghost"), QStringLiteral("socket folder of the PostgreSQL server"),
        QStringLiteral("folder"), qEnvironmentVariable("ZETTLIX_TEST_PGHOST"));
    const QCommandLineOption standby(
        QStringLiteral("standby"),
        QStringLiteral("socket folder of the server's synchronous standby (failover)"),
        QStringLiteral("folder"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("of the random choices"),
                                  QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions({engine, processes, seconds, faults, pgHost, standby, seed});
    parser.process(app);
    zettlix::soak::DriverOptions options;
    options.engine = parser.value(engine);
    options.processes = std::max(2, parser.value(processes).toInt());
    options.seconds = std::max(1, parser.value(seconds).toInt());
    for (const QString& fault : parser.value(faults).split(u',', Qt::SkipEmptyParts))
        options.faults.insert(fault.trimmed());
    options.pgHost = parser.value(pgHost);
    options.standbyHost = parser.value(standby);
    options.seed = parser.value(seed).toUInt();
    options.program = QCoreApplication::applicationFilePath();
    if (options.engine != u"sqlite" && options.engine != u"postgresql") {
        std::fprintf(stderr, "zettlix_soak: unknown engine %s\n", qPrintable(options.engine));
        return 2;
    }
    if (options.faults.contains(QStringLiteral("failover")) && options.standbyHost.isEmpty()) {
        std::fprintf(stderr, "zettlix_soak: a failover needs --standby\n");
        return 2;
    }
    if (options.engine == u"postgresql" && options.pgHost.isEmpty()) {
        std::fprintf(stderr, "zettlix_soak: PostgreSQL needs --pghost\n");
        return 2;
    }
    zettlix::soak::SoakDriver soak(options);
    return soak.run();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--worker") == 0)
            return worker(argc, argv);
    return driver(argc, argv);
}

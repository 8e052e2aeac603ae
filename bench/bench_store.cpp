// The note store with 100,000 notes: reading the topic list through the data module
// against a bare Qt query of the same columns, finding notes by key, and memory.

#include "BenchSupport.h"
#include "DateTimeText.h"
#include "NotizDataModule.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

using namespace zettlix;
using namespace zettlix::bench;

// Fills a database, then times the topic list read to its end through the module and through a
// bare query on the same connection, and last looks up notes by keys built from that list.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    std::printf("notes: %d, each with a text of 2000 characters\n", count);
    QElapsedTimer fill;
    fill.start();
    auto session = filledDatabase(dir.filePath(QStringLiteral("bench.db")), count, 2000);
    print("filling the database", double(fill.elapsed()), "ms");
    // Taken before the module exists, so that the figure printed after the reading has something
    // to be set against.
    const double memoryBefore = peakMemoryMiB();

    TNotizDataModule module(session, QStringLiteral("anna"));
    module.NotizQuery.prepare();
    module.TopicsQuery.prepare();

    // Sums up whatever is read and decides the exit code at the end, so that the compiler cannot
    // drop the reads as unused.
    long sink = 0;
    const auto readTopics = [&] {
        // A run ends with the query still open at its last row; closing it first makes each open()
        // execute the statement anew.
        module.TopicsQuery.close();
        module.TopicsQuery.param(0).setAsString(QStringLiteral("anna"));
        module.TopicsQuery.open();
        for (; !module.TopicsQuery.eof(); module.TopicsQuery.next()) {
            sink += module.TopicsQueryTyp.asString().size();
            sink += module.TopicsQueryBetref.asString().size();
            sink += module.TopicsQueryAbsender.asString().size();
            sink += module.TopicsQueryZeitmarke.rawValue().toDateTime().time().second();
        }
    };
    // Takes its statement text from the module, so both sides run the same SQL; forward-only has
    // to be set before the query is executed.
    QSqlQuery bare(session->database());
    bare.setForwardOnly(true);
    bare.prepare(module.TopicsQuery.sql());
    const auto readBare = [&] {
        bare.bindValue(0, QStringLiteral("anna"));
        bare.exec();
        while (bare.next()) {
            sink += bare.value(3).toBool() ? 6 : 10;
            sink += bare.value(2).toString().size();
            sink += bare.value(1).toString().size();
            sink += bare.value(0).toString().size(); // the stored text form
        }
        // Ends the result but keeps the statement prepared, so that the next run only binds and
        // executes.
        bare.finish();
    };
    // One uncounted run each, so that neither median includes a first read.
    readTopics();
    readBare();
    const double topics = medianMs(7, readTopics);
    const double floor = medianMs(7, readBare);
    report("TopicsQuery open and read first to last", topics, "ms", floor, "<= 1.5");
    print("bare QSqlQuery, same statement and columns", floor, "ms");
    print("ratio TopicsQuery / bare query (goal <= 1.5)", topics / floor, "");

    // Time stamps as the tree keeps them: regional text, turned back on lookup.
    QStringList keys;
    module.TopicsQuery.close();
    module.TopicsQuery.open();
    // At most 1000 keys, each three fields joined by line feeds; the split below gives them back
    // in the same order.
    for (int i = 0; !module.TopicsQuery.eof() && i < 1000; module.TopicsQuery.next(), ++i)
        keys << dateTimeToText(module.TopicsQueryZeitmarke.asDateTime()) + QLatin1Char('\n') +
                    module.TopicsQueryAbsender.asString() + QLatin1Char('\n') +
                    module.TopicsQueryBetref.asString();
    module.TopicsQuery.close();
    int found = 0;
    const double findAll = medianMs(3, [&] {
        // Reset in each round: with 1000 keys all found, the line below prints 1000, not 3000.
        found = 0;
        for (const QString& key : std::as_const(keys))
            found += module.SpeichernTable.findKey(key.split(QLatin1Char('\n')));
    });
    // The median covers a whole round: 50 ms over 1000 keys is 0.05 ms per lookup.
    print("SpeichernTable.findKey, per lookup", findAll / double(keys.size()), "ms");
    std::printf("found %d of %lld keys\n", found, static_cast<long long>(keys.size()));

    print("peak memory before the module", memoryBefore, "MiB");
    print("peak memory after reading the topics", peakMemoryMiB(), "MiB");
    print("note text in the database", double(count) * 2000 / 1048576.0, "MiB");
    return sink == 42 ? 1 : 0;
}

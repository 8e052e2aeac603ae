#pragma once

#include "Session.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zettlix::bench {

// Peak resident memory of this process so far, in MiB.
double peakMemoryMiB();
// Processor time (user and system) a process has taken so far, in seconds; 0 when it is
// gone. And its parent's process id.
double cpuSeconds(long pid);
long parentOf(long pid);
// Median wall time of a few runs of an action, in milliseconds.
double medianMs(int runs, const std::function<void()>& action);
// A new SQLite note database at `path` filled with `count` notes of two users ("anna"
// and "bert"), each with a text of `textBytes` characters.
std::shared_ptr<Session> filledDatabase(const QString& path, int count, int textBytes);
// The same for any database; `first` names the first of the two senders.
std::shared_ptr<Session> filledDatabase(const DatabaseLocation& location, int count, int textBytes,
                                        const QString& first);
// The PostgreSQL database that ZETTLIX_BENCH_PG names by its connection parameters, or
// nothing.
std::optional<DatabaseLocation> benchPostgres();
void print(const char* name, double value, const char* unit);

} // namespace zettlix::bench

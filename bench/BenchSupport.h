#pragma once

#include "Session.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <limits>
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
// The PostgreSQL database that an environment variable names by its connection
// parameters, or nothing.
std::optional<DatabaseLocation> benchPostgres(const char* variable = "ZETTLIX_BENCH_PG");
void print(const char* name, double value, const char* unit);
// A figure for people and for scripts/bench: the line of print (with the goal when there
// is no floor, or the ratio to the floor and the goal), and one line
//   FIGURE<TAB>what<TAB>value<TAB>unit<TAB>floor or -<TAB>value/floor or -<TAB>goal
// With a floor, the goal is the ratio's unless it names a unit of its own.
inline constexpr double NoFloor = std::numeric_limits<double>::quiet_NaN();
void report(const char* what, double value, const char* unit, double floor = NoFloor,
            const char* goal = "");

} // namespace zettlix::bench

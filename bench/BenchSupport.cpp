/*
 * Gives the benchmark programs their measurements, test databases and output. Memory comes from
 * getrusage and processor time from /proc, so the process figures hold for local Linux processes.
 * Both filledDatabase overloads end in the one taking a DatabaseLocation, which empties the notes
 * table and refills it with rows computed from their index, so two runs with the same arguments
 * store the same notes. Results leave through print, or through report, which adds a tab-separated
 * line for scripts.
 */
#include "BenchSupport.h"

#include "Engine.h"

#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace zettlix::bench {

double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts ru_maxrss in KiB, hence the single division. The value is a high-water mark: a
    // later reading still holds any earlier peak of the process.
    return double(usage.ru_maxrss) / 1024.0;
}

namespace {

// The fields of /proc/PID/stat after the command name, which may hold spaces itself.
std::vector<std::string> statFields(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    // The last parenthesis ends the name, even when the name holds one itself. A process that is
    // gone leaves the text empty, and the result is then empty too.
    const auto close = text.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    // Skips the parenthesis and the space after it, so index 0 is the process state, 1 the
    // parent's id, and 11 and 12 the user and system time.
    std::istringstream rest(text.substr(close + 2));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

} // namespace

double cpuSeconds(long pid)
{
    const std::vector<std::string> fields = statFields(pid);
    if (fields.size() < 13)
        return 0;
    // Both times are in clock ticks: at 100 ticks a second, 250 + 50 ticks make 3 seconds.
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) /
           double(sysconf(_SC_CLK_TCK));
}

long parentOf(long pid)
{
    const std::vector<std::string> fields = statFields(pid);
    // 0 stands for no parent found; cpuSeconds(0) then finds no stat entry and adds 0 to a sum.
    return fields.size() > 1 ? std::atol(fields[1].c_str()) : 0;
}

double medianMs(int runs, const std::function<void()>& action)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // A new clock for each run, so storing and sorting the times is not measured.
        QElapsedTimer clock;
        clock.start();
        action();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With an even number of runs this is the upper of the two middle values: 150 runs give the
    // 76th smallest. `runs` must be at least 1.
    return times[times.size() / 2];
}

std::shared_ptr<Session> filledDatabase(const QString& path, int count, int textBytes)
{
    DatabaseLocation location;
    location.alias = QStringLiteral("Bench");
    location.path = path;
    location.configFile = QStringLiteral("(bench)");
    return filledDatabase(location, count, textBytes, QStringLiteral("anna"));
}

std::optional<DatabaseLocation> benchPostgres(const char* variable)
{
    const QString connection = qEnvironmentVariable(variable);
    // An unset variable and an empty one both mean that there is no server to measure.
    if (connection.isEmpty())
        return std::nullopt;
    DatabaseLocation location;
    location.alias = QStringLiteral("Zettlix");
    location.kind = DatabaseLocation::Kind::Postgres;
    location.connection = connection;
    location.configFile = QStringLiteral("(%1)").arg(QLatin1String(variable));
    return location;
}

std::shared_ptr<Session> filledDatabase(const DatabaseLocation& location, int count, int textBytes,
                                        const QString& first)
{
    auto session = std::make_shared<Session>(location);
    session->execSql(QStringLiteral("DELETE FROM notiz"));
    // One transaction around all inserts, so that filling costs one commit and not one per note.
    Session::Transaction transaction(*session);
    QSqlQuery insert = session->prepare(QStringLiteral(
        R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat") VALUES (?, ?, ?, ?, ?))"));
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    const QString text(textBytes, QLatin1Char('t'));
    for (int i = 0; i < count; ++i) {
        // Notes lie 37 seconds apart, so note 1 is at 08:00:37. bench_history computes the same
        // times to find its notes again; change both together.
        insert.bindValue(0, Engine::encodeDateTime(start.addSecs(i * 37)));
        // On the server a user writes only under their own name.
        const bool onServer = location.kind == DatabaseLocation::Kind::Postgres;
        // In SQLite odd notes go to `first` and even ones to bert; bench_history relies on this
        // when it picks anna's notes.
        insert.bindValue(1, i % 2 || onServer ? first : QStringLiteral("bert"));
        // Scatters the subjects so that their order differs from that of the times: of 100,000
        // notes, note 1 gets 007919 and note 13 gets 002947. The product is 64 bits wide because
        // it passes the int range after some 271,000 notes.
        insert.bindValue(
            2,
            QStringLiteral("Betreff %1").arg((qint64(i) * 7919) % count, 6, 10, QLatin1Char('0')));
        insert.bindValue(3, text);
        insert.bindValue(4, i % 5 == 0);
        session->exec(insert);
    }
    transaction.commit();
    return session;
}

void print(const char* name, double value, const char* unit)
{
    std::printf("%-58s %12.3f %s\n", name, value, unit);
}

namespace {

// A field of the FIGURE line: one line, no tabs, no padding.
std::string field(const char* text)
{
    std::string out(text ? text : "");
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    const auto first = out.find_first_not_of(' ');
    // Null, empty or blank text gives an empty column, so the line keeps its number of tabs.
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string number(double value, const char* format)
{
    // NaN marks a missing floor or ratio, which the script's line shows as a dash.
    if (std::isnan(value))
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

void report(const char* what, double value, const char* unit, double floor, const char* goal)
{
    const bool hasGoal = goal && *goal;
    const bool hasFloor = !std::isnan(floor);
    std::string name(what);
    if (hasGoal && !hasFloor)
        name += std::string(" (goal ") + goal + ")";
    // A value of 12 against a floor of 8 with goal 1.5 prints "(ratio 1.500 to 8.000, goal 1.5)".
    if (hasFloor) {
        std::printf("%-58s %12.3f %s (ratio %.3f to %.3f%s%s)\n", name.c_str(), value, unit,
                    value / floor, floor, hasGoal ? ", goal " : "", hasGoal ? goal : "");
    } else {
        print(name.c_str(), value, unit);
    }
    // A floor of 0 has no ratio.
    const double ratio = hasFloor && floor != 0 ? value / floor : std::nan("");
    // Takes `what`, not `name`, so that the goal appears only in its own column.
    std::printf("FIGURE\t%s\t%s\t%s\t%s\t%s\t%s\n", field(what).c_str(),
                number(value, "%.6g").c_str(), field(unit).c_str(), number(floor, "%.6g").c_str(),
                number(ratio, "%.4g").c_str(), field(goal).c_str());
    // Into a pipe stdout is buffered in blocks; flushing keeps finished figures if the program
    // aborts later.
    std::fflush(stdout);
}

} // namespace zettlix::bench

// The notes window with many notes, each figure against a floor of bare Qt measured in
// the same run:
// - a full rebuild of the topic tree against the bare query filling a bare tree widget;
// - the refresh (F5) after one change by another user against the full rebuild;
// - the rebuild with 1,000 notes that others changed marked, against the one without;
// - from the click on the tray icon to the window painted, and the peak memory of the
//   program with the window open, each in a process of its own, against a bare program
//   that runs the same query into a bare tree widget on the click;
// - what the journal of changes costs a writer.
// Usage: bench_notes [notes...]   (default: 10000 100000)

#include "Application.h"
#include "BenchSupport.h"
#include "Engine.h"
#include "NotizDataModule.h"
#include "TAenderungThread.h"
#include "TRefresher.h"
#include "TTopikListe.h"
#include "TZettlixForm.h"
#include "TZettlixFormProvider.h"
#include "TaskMainForm.h"
#include "TopicsModel.h"
#include "UserName.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace zettlix;
using namespace zettlix::bench;

namespace {

// The least any tree of these notes costs: the same statement, read bare, and a bare
// tree widget filled with the same captions.
void floorRebuild(const QSqlDatabase& db, const QString& sql, QTreeWidget& tree)
{
    tree.setUpdatesEnabled(false);
    tree.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    query.addBindValue(currentLoginName());
    query.exec();
    auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("Zettlix")});
    QTreeWidgetItem* group = nullptr;
    int lastPrivat = -1;
    while (query.next()) {
        const int privat = query.value(3).toBool();
        if (privat != lastPrivat) {
            group = new QTreeWidgetItem(
                root, {privat ? QStringLiteral("Privat") : QStringLiteral("Offentlich")});
            lastPrivat = privat;
        }
        new QTreeWidgetItem(group, {query.value(2).toString()});
    }
    tree.expandAll();
    tree.setCurrentItem(root);
    tree.setUpdatesEnabled(true);
}

// Times the first paint of a widget after start(), then ends the program.
class FirstPaint : public QObject
{
public:
    void start() { m_clock.start(); }
    double ms() const { return m_ms; }
    std::function<bool(QObject*)> isTarget;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_ms < 0 && m_clock.isValid() && isTarget &&
            isTarget(watched)) {
            m_ms = double(m_clock.nsecsElapsed()) / 1e6;
            // After this paint, not in it.
            QTimer::singleShot(0, [] {
                if (ZettlixForm)
                    ZettlixForm->close();
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    double m_ms = -1;
};

// One process: the click on the icon, then the window painted with its tree. Prints the
// time and the process's peak memory.
int openOnce(bool bare, const QString& path)
{
    FirstPaint paint;
    qApp->installEventFilter(&paint);
    if (bare) {
        // The floor: a tray icon, a connection, and on the click the query into a tree.
        QSystemTrayIcon icon(QIcon(QStringLiteral(":/icons/tray.png")));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(path);
        db.open();
        QTreeWidget tree;
        tree.setHeaderHidden(true);
        tree.resize(600, 400);
        paint.isTarget = [&tree](QObject* watched) { return watched == tree.viewport(); };
        QTimer::singleShot(0, [&] {
            paint.start();
            floorRebuild(db, TNotizDataModule::topicsSql(), tree);
            tree.show();
        });
        QApplication::exec();
    } else {
        Application application;
        application.setTitle(QStringLiteral("Zettlix"));
        TTaskMainForm tray;
        tray.SetNotesWindowProvider(std::make_unique<TZettlixFormProvider>());
        paint.isTarget = [](QObject* watched) {
            return watched->parent() &&
                   watched->parent()->objectName() == QLatin1String("TopicsTreeView");
        };
        QTimer::singleShot(0, [&] {
            paint.start();
            Q_EMIT tray.TrayIcon().activated(QSystemTrayIcon::Trigger);
        });
        QApplication::exec();
        tray.Watcher()->Terminate();
        tray.Watcher()->wait();
        delete tray.Watcher();
        FreeRefresher();
    }
    std::printf("OPENED %.3f %.3f\n", paint.ms(), peakMemoryMiB());
    return paint.ms() < 0 ? 1 : 0;
}

struct Opened
{
    double ms = 0;
    double peakMiB = 0;
};

// Median time and memory of a few runs of openOnce, the program and the floor taking
// turns.
std::pair<Opened, Opened> openSideBySide(const QString& self, const QString& path)
{
    std::vector<Opened> program;
    std::vector<Opened> floor;
    for (int run = 0; run < 5; ++run) {
        for (const bool bare : {false, true}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(self,
                        {bare ? QStringLiteral("--open-bare") : QStringLiteral("--open"), path});
            child.waitForFinished(600000);
            const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
            const QStringList parts =
                out.mid(out.indexOf(QLatin1String("OPENED"))).section(u'\n', 0, 0).split(u' ');
            if (parts.size() < 3)
                continue;
            (bare ? floor : program).push_back({parts[1].toDouble(), parts[2].toDouble()});
        }
    }
    const auto median = [](std::vector<Opened> runs) {
        if (runs.empty())
            return Opened{std::nan(""), std::nan("")};
        const auto middle = runs.begin() + std::ptrdiff_t(runs.size() / 2);
        std::nth_element(runs.begin(), middle, runs.end(),
                         [](const Opened& a, const Opened& b) { return a.ms < b.ms; });
        Opened result = *middle;
        std::nth_element(runs.begin(), middle, runs.end(),
                         [](const Opened& a, const Opened& b) { return a.peakMiB < b.peakMiB; });
        result.peakMiB = middle->peakMiB;
        return result;
    };
    return {median(program), median(floor)};
}

// Another user's program writes one note, as Zettlix writes it.
void writeOneNote(Session& session, int number)
{
    Session::Transaction transaction(session);
    session.noteWrite(QStringLiteral("notiz"));
    QSqlQuery insert = session.prepare(QStringLiteral(
        R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat") VALUES (?, ?, ?, ?, ?))"));
    insert.addBindValue(
        Engine::encodeDateTime(QDateTime(QDate(2026, 12, 15), QTime(8, 0)).addSecs(number)));
    insert.addBindValue(currentLoginName());
    insert.addBindValue(QStringLiteral("Betreff neu %1").arg(number));
    insert.addBindValue(QStringLiteral("neu"));
    insert.addBindValue(false);
    session.exec(insert);
    transaction.commit();
}

// The full rebuild against its floor, and the refresh after one change by another
// program against the full rebuild; each with what the view does after it, until the
// events are processed.
void benchRebuilds(const char* engine, const std::shared_ptr<Session>& shared, Session& other,
                   int count)
{
    Session& session = *shared;
    TNotizDataModule module(shared, currentLoginName());
    TZettlixForm form;
    form.show();
    QTreeWidget bare;
    bare.show();
    const QString sql = module.TopicsQuery.sql();
    floorRebuild(session.database(), sql, bare);
    TopikListe->RebuildAll();
    const double floor = medianMs(5, [&] {
        floorRebuild(session.database(), sql, bare);
        QCoreApplication::processEvents();
    });
    const double full = medianMs(5, [&] {
        TopikListe->RebuildAll();
        QCoreApplication::processEvents();
    });
    std::printf("notes in the tree: %d\n", TopikListe->Model().rows().total());
    const QByteArray size = QByteArray::number(count) + " notes";
    // The goals are for the large trees; a small one costs little either way.
    const bool large = count >= 100000;
    report(
        ("full rebuild, " + QByteArray(engine) + ", " + size + ", to bare QTreeWidget").constData(),
        full, "ms", floor, large ? "<= 1.0" : "");
    int number = 0;
    const double refresh = medianMs(5, [&] {
        writeOneNote(other, ++number);
        TopikListe->Rebuild();
        QCoreApplication::processEvents();
    });
    if (!TopikListe->LastRebuildWasPartial())
        std::printf("the refresh read everything\n");
    // Without the refresh: what the write itself costs.
    const double write = medianMs(5, [&] { writeOneNote(other, ++number); });
    report(("F5 after one change, " + QByteArray(engine) + ", " + size + ", to full rebuild")
               .constData(),
           std::max(0.0, refresh - write), "ms", full, large ? "<= 0.1" : "");
    TopikListe->Rebuild();
}

// Others change 1,000 notes: the rebuilds read their entries and mark them.
void benchMarks(const std::shared_ptr<Session>& shared, int count)
{
    Session& session = *shared;
    TNotizDataModule module(shared, QStringLiteral("anna"));
    TZettlixForm form;
    form.show();
    TopikListe->RebuildAll();
    const double plain = medianMs(5, [&] { TopikListe->RebuildAll(); });
    const int marks = std::min(1000, count);
    session.execSql(QStringLiteral(R"(UPDATE notiz SET "Notiz" = 'neu' WHERE rowid IN
            (SELECT rowid FROM notiz WHERE "Absender" = 'bert' AND NOT "Privat" LIMIT %1))")
                        .arg(marks));
    const double marked = medianMs(5, [&] { TopikListe->RebuildAll(); });
    std::printf("marked nodes: %d\n", TopikListe->Marks.count());
    report(("full rebuild with 1,000 marked, " + QByteArray::number(count) + " notes, to unmarked")
               .constData(),
           marked, "ms", plain, count >= 100000 ? "<= 1.1" : "");
}

// Notes written one per transaction, as the program saves them; milliseconds per note.
double writeMs(Session& session, int count)
{
    session.execSql(QStringLiteral("DELETE FROM notiz"));
    const QDateTime start(QDate(2021, 1, 1), QTime(8, 0));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        Session::Transaction transaction(session);
        session.noteWrite(QStringLiteral("notiz"));
        QSqlQuery& insert = session.prepareKept(QStringLiteral(
            R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat") VALUES (?, ?, ?, ?, ?))"));
        insert.addBindValue(Engine::encodeDateTime(start.addSecs(i)));
        insert.addBindValue(QStringLiteral("anna"));
        insert.addBindValue(QStringLiteral("Notiz %1").arg(i));
        insert.addBindValue(QString(200, QLatin1Char('t')));
        insert.addBindValue(false);
        session.exec(insert);
        transaction.commit();
    }
    return double(clock.nsecsElapsed()) / 1e6 / count;
}

// The journal's cost to a writer: the same writes with its triggers and without.
void benchJournalWrites(const QString& folder)
{
    const int count = 2000;
    std::printf("\n%d notes written one per transaction, with and without the journal\n", count);
    DatabaseLocation location;
    location.alias = QStringLiteral("Bench");
    location.path = folder + QStringLiteral("/journal.db");
    location.configFile = QStringLiteral("(bench)");
    Session session(location);
    const double with = writeMs(session, count);
    session.execSql(QStringLiteral("DROP TRIGGER notiz_time_journal"));
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        session.execSql(QStringLiteral("DROP TRIGGER notiz_%1_journal").arg(QLatin1String(event)));
    const double without = writeMs(session, count);
    report("a note written with the journal, to without", with, "ms", without);
}

// A server at work has settled the journal's entries of the notes just filled (a minute)
// and vacuumed their table, which lets it count rows from the index alone: the figures
// wait for both, two minutes at most.
void waitForAutovacuum(Session& session)
{
    std::printf("waiting a minute for the journal to settle and for the server's autovacuum\n");
    std::fflush(stdout);
    QElapsedTimer waited;
    waited.start();
    QThread::sleep(61);
    while (waited.elapsed() < 120000) {
        QSqlQuery query = session.prepare(QStringLiteral(
            "SELECT n_ins_since_vacuum FROM pg_stat_user_tables WHERE relname = 'notiz'"));
        session.exec(query);
        if (query.next() && query.value(0).toLongLong() < 1000)
            return;
        QThread::msleep(500);
    }
    std::printf("not vacuumed after two minutes: the figures are of a table just filled\n");
}

DatabaseLocation sqliteAt(const QString& path, const QString& alias)
{
    DatabaseLocation location;
    location.alias = alias;
    location.path = path;
    location.configFile = QStringLiteral("(bench)");
    return location;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child =
        argc == 3 && (qstrcmp(argv[1], "--open") == 0 || qstrcmp(argv[1], "--open-bare") == 0);
    // A child uses the folders its parent made.
    std::unique_ptr<QTemporaryDir> home;
    if (!child) {
        home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", home->filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home->filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_STATE_HOME", home->filePath(QStringLiteral("state")).toLocal8Bit());
    }
    // A database for bench_open.sh: bench_notes --fill PATH NOTES
    if (argc == 4 && qstrcmp(argv[1], "--fill") == 0) {
        QCoreApplication core(argc, argv);
        filledDatabase(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), 200).reset();
        return 0;
    }
    QApplication qtApplication(argc, argv);
    if (child)
        return openOnce(qstrcmp(argv[1], "--open-bare") == 0, QString::fromLocal8Bit(argv[2]));
    Application application;
    application.setTitle(QStringLiteral("Zettlix"));

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::atoi(argv[i]);
    if (sizes.isEmpty())
        sizes = {10000, 100000};

    for (int count : std::as_const(sizes)) {
        const QString path = home->filePath(QStringLiteral("data/zettlix/Zettlix.db"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        // A new database at the same place: what the user saw of the last one goes too.
        QDir(home->filePath(QStringLiteral("state"))).removeRecursively();
        std::printf("\n%d notes (half of them anna's, a fifth private), texts of 200 characters\n",
                    count);
        std::fflush(stdout);
        filledDatabase(path, count, 200).reset();

        const auto [opened, floor] = openSideBySide(QCoreApplication::applicationFilePath(), path);
        const QByteArray size = QByteArray::number(count) + " notes";
        report(
            ("click on the icon to the window painted, " + size + ", to bare program").constData(),
            opened.ms, "ms", floor.ms,
            count >= 300000   ? "<= 400 ms"
            : count >= 100000 ? "<= 150 ms"
                              : "");
        report(("peak memory, window open, " + size + ", to bare program").constData(),
               opened.peakMiB, "MiB", floor.peakMiB,
               count >= 300000   ? "<= 120 MiB"
               : count >= 100000 ? "<= 60 MiB"
                                 : "");

        TTaskMainForm tray;
        {
            auto session = Session::forAlias(QStringLiteral("Zettlix"));
            auto other = std::make_shared<Session>(sqliteAt(path, QStringLiteral("Other")));
            benchRebuilds("SQLite", session, *other, count);
            benchMarks(session, count);
        }
        // The next round needs a database of its own: the watcher and its session go.
        tray.Watcher()->Terminate();
        tray.Watcher()->wait();
        delete tray.Watcher();
    }
    benchJournalWrites(home->path());
    if (const auto postgres = benchPostgres()) {
        // The same tree from the workgroup server, as a user of the group.
        const int count = sizes.back();
        std::printf("\n%d notes on PostgreSQL\n", count);
        auto session = filledDatabase(*postgres, count, 200, currentLoginName());
        auto other = std::make_shared<Session>(*postgres);
        waitForAutovacuum(*session);
        TTaskMainForm tray;
        benchRebuilds("PostgreSQL", session, *other, count);
        if (tray.Watcher()) {
            tray.Watcher()->Terminate();
            tray.Watcher()->wait();
            delete tray.Watcher();
        }
    }
    FreeRefresher();
    return 0;
}

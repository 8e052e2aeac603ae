// The notes window with many notes: rebuilding the topic tree against its floor (the
// bare query and a bare tree widget filled with the same captions), the same with 1,000
// notes that others changed marked, the time from the click on the tray icon to the
// window shown, and memory; and what the journal of changes costs a writer.
// Usage: bench_notes [notes...]   (default: 10000 100000)

#include "Application.h"
#include "BenchSupport.h"
#include "DateTimeText.h"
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
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace zettlix;
using namespace zettlix::bench;

namespace {

// The least any tree of these notes costs: the same statement, read bare, and a bare
// tree widget filled with the same captions.
void floorRebuild(Session& session, const QString& sql, QTreeWidget& tree)
{
    tree.setUpdatesEnabled(false);
    tree.clear();
    QSqlQuery query(session.database());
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
        QSqlQuery insert = session.prepare(QStringLiteral(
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
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        session.execSql(QStringLiteral("DROP TRIGGER notiz_%1_journal").arg(QLatin1String(event)));
    const double without = writeMs(session, count);
    print("write with the journal", with, "ms per note");
    print("write without the journal (floor)", without, "ms per note");
    print("ratio with / without", with / without, "");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toLocal8Bit());
    QApplication qtApplication(argc, argv);
    Application application;
    application.setTitle(QStringLiteral("Zettlix"));

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::atoi(argv[i]);
    if (sizes.isEmpty())
        sizes = {10000, 100000};

    for (int count : std::as_const(sizes)) {
        const QString path = home.filePath(QStringLiteral("data/zettlix/Zettlix.db"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        std::printf("\n%d notes (half of them anna's, a fifth private), texts of 200 characters\n",
                    count);
        filledDatabase(path, count, 200).reset();

        TTaskMainForm tray;
        auto session = Session::forAlias(QStringLiteral("Zettlix"));
        double clickToShown = 0;
        {
            // From the click on the icon to the window shown with its tree.
            tray.SetNotesWindowProvider(std::make_unique<TZettlixFormProvider>());
            QElapsedTimer clock;
            QTimer::singleShot(0, [&] {
                clock.start();
                QTimer::singleShot(0, [&] {
                    clickToShown = double(clock.nsecsElapsed()) / 1e6;
                    ZettlixForm->close();
                });
                Q_EMIT tray.TrayIcon().activated(QSystemTrayIcon::Trigger);
            });
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QApplication::exec();
        }

        // The current user is the login name; the bench's notes are anna's and bert's.
        TNotizDataModule module(session, QStringLiteral("anna"));
        TZettlixForm form;
        form.show();
        const QString sql = module.TopicsQuery.sql();
        QTreeWidget bare;
        bare.show();
        floorRebuild(*session, sql, bare);
        TopikListe->Rebuild();
        const double floor = medianMs(5, [&] { floorRebuild(*session, sql, bare); });
        const double rebuild = medianMs(5, [&] { TopikListe->Rebuild(); });
        std::printf("notes in the tree: %d\n", TopikListe->Model().rows().total());
        print("Rebuild", rebuild, "ms");
        print("floor: bare query and bare tree, same captions", floor, "ms");
        print("ratio Rebuild / floor (goal <= 2)", rebuild / floor, "");
        // Others change 1,000 notes: the next rebuilds read their entries and mark them.
        const int marks = std::min(1000, count);
        session->execSql(QStringLiteral(R"(UPDATE notiz SET "Notiz" = 'neu' WHERE rowid IN
            (SELECT rowid FROM notiz WHERE "Absender" = 'bert' AND NOT "Privat" LIMIT %1))")
                             .arg(marks));
        const double marked = medianMs(5, [&] { TopikListe->Rebuild(); });
        print("Rebuild with 1,000 notes marked", marked, "ms");
        std::printf("marked nodes: %d\n", TopikListe->Marks.count());
        print("ratio marked / unmarked Rebuild (goal <= 1.1)", marked / rebuild, "");
        print("click on the icon to the window shown", clickToShown, "ms");
        print("peak memory so far", peakMemoryMiB(), "MiB");
        form.close();
        // The next round needs a database of its own: the watcher and its session go.
        tray.Watcher()->Terminate();
        tray.Watcher()->wait();
        delete tray.Watcher();
    }
    benchJournalWrites(home.path());
    if (const auto postgres = benchPostgres()) {
        // The same tree from the workgroup server, as a user of the group.
        const int count = sizes.back();
        std::printf("\n%d notes on PostgreSQL\n", count);
        auto session = filledDatabase(*postgres, count, 200, currentLoginName());
        TNotizDataModule module(session, currentLoginName());
        TTaskMainForm tray;
        TZettlixForm form;
        form.show();
        QTreeWidget bare;
        bare.show();
        const QString sql = module.TopicsQuery.sql();
        floorRebuild(*session, sql, bare);
        TopikListe->Rebuild();
        const double floor = medianMs(5, [&] { floorRebuild(*session, sql, bare); });
        const double rebuild = medianMs(5, [&] { TopikListe->Rebuild(); });
        print("Rebuild", rebuild, "ms");
        print("floor: bare query and bare tree, same captions", floor, "ms");
        print("ratio Rebuild / floor (goal <= 2)", rebuild / floor, "");
        form.close();
        if (tray.Watcher()) {
            tray.Watcher()->Terminate();
            tray.Watcher()->wait();
            delete tray.Watcher();
        }
    }
    FreeRefresher();
    return 0;
}

/*
 * Drives the tray form through its icon's signals, its menu and its timer, and checks blinking,
 * dialogs, the notes window, the database watcher and quitting. init() gives a test a fresh
 * configuration, application and recorder of message boxes; the test then builds its own form on
 * them, and cleanup() stops the watcher threads before it takes the rest down. Settings have to be
 * written before the form is built, or read again with ReadOptions(). Dialogs and the notes window
 * hold their caller up while open, so what happens meanwhile is queued or hooked in beforehand.
 */
#include "AboutBox.h"
#include "Application.h"
#include "Errors.h"
#include "EventLoop.h"
#include "NotesWindowProvider.h"
#include "QtMessageService.h"
#include "RecordingMessageService.h"
#include "TAenderungThread.h"
#include "TRefresher.h"
#include "TaskMainForm.h"
#include "TempConfig.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace zettlix;
using Picture = TTaskMainForm::Picture;

namespace {

// Stands for the notes window: counts openings and focus requests.
class FakeNotesWindow final : public NotesWindowProvider
{
public:
    // The form counts the window as open for as long as this call runs, so whileOpen acts during
    // that time and returning stands for closing. The count goes up before the exception, so a
    // failed opening is counted too.
    void Open(TTaskMainForm&) override
    {
        ++opens;
        if (fail)
            throw EDatabaseError(QStringLiteral("Cannot open database \"Zettlix\""));
        if (whileOpen)
            whileOpen();
    }
    void Focus() override { ++focuses; }
    void EndUnasked() override {}
    void LastWords() override {}

    int opens = 0;
    int focuses = 0;
    bool fail = false;
    std::function<void()> whileOpen;
};

// What the icon reports of a click; the form answers it once the report has returned.
void activate(const TTaskMainForm& form, QSystemTrayIcon::ActivationReason reason)
{
    Q_EMIT form.TrayIcon().activated(reason);
    // Runs the form's queued answer; without it, checks right after a click would still see the
    // state from before.
    QCoreApplication::processEvents();
}

} // namespace

class TestTaskMainForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void createsItsIconAndNoWindow();
    void trayClicks_data();
    void trayClicks();
    void blinksUntilLeftClick();
    void messageBoxOption_data();
    void messageBoxOption();
    void readOptionsFollowsTheFile();
    void onlyOneAboutDialog();
    void beendenEndsEveryLoop();
    void foreignChangeMakesTheIconBlink();
    void leftClickOpensOneNotesWindow();
    void failedNotesWindowLeavesTheTrayUsable();
    void runsOnWithoutDatabase();
    void startsWatchingOnceTheDatabaseIsThere();
    void quitsCleanlyWhileTheChangeBoxIsOpen();

private:
    // Not among the slots, so QTest does not run it as a test of its own.
    void foreignInsert();

    std::unique_ptr<test::TempConfig> m_config;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<test::RecordMessages> m_boxes;
};

void TestTaskMainForm::init()
{
    m_config = std::make_unique<test::TempConfig>();
    m_app = std::make_unique<Application>();
    m_app->setTitle(QStringLiteral("Zettlix"));
    // Comes last because it is built on the application, and records the message boxes that would
    // otherwise wait for a user.
    m_boxes = std::make_unique<test::RecordMessages>(*m_app);
}

void TestTaskMainForm::cleanup()
{
    // Watchers asked to stop free themselves from the event loop, which QTest does not
    // run here; the next test needs their sessions gone.
    for (auto* watcher : QCoreApplication::instance()->findChildren<TAenderungThread*>()) {
        // The watchers are children of Qt's application object, not of the form, so they can
        // outlive it. wait() has to come before delete: destroying a thread that still runs would
        // bring the program down.
        watcher->Terminate();
        watcher->wait();
        delete watcher;
    }
    FreeRefresher();
    // The reverse of init(): the recorder goes before the application it was built on. A test may
    // have dropped it already, and a second reset() does nothing.
    m_boxes.reset();
    m_app.reset();
    m_config.reset();
}

void TestTaskMainForm::createsItsIconAndNoWindow()
{
    {
        TTaskMainForm form;
        // The global pointer follows the form's lifetime: set once the form is built, and null
        // again after the block has destroyed it.
        QCOMPARE(TaskMainForm, &form);
        QVERIFY(form.TrayIcon().isVisible());
        QCOMPARE(form.TrayIcon().toolTip(), QStringLiteral("Zettlix"));
        QCOMPARE(form.ShownPicture(), Picture::Anfang);
        QVERIFY(!form.AenderungTimer().isActive());
        QCOMPARE(form.AenderungTimer().interval(), 500);
        QVERIFY(!form.NotesOpen());
        QVERIFY(!form.AboutOpen());
        QVERIFY(!form.MessageBoxEnabled());
        const QList<QAction*> items = form.RechtsPopupMenu().actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->text(), QStringLiteral("&Über ..."));
        QVERIFY(items[1]->isSeparator());
        QCOMPARE(items[2]->text(), QStringLiteral("&Beenden"));
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
    }
    QCOMPARE(TaskMainForm, nullptr);
}

void TestTaskMainForm::trayClicks_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("stopsBlinking");
    QTest::addColumn<bool>("showsMenu");
    QTest::newRow("left click") << QSystemTrayIcon::Trigger << true << false;
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << true << false;
    QTest::newRow("right click") << QSystemTrayIcon::Context << false << true;
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << false << false;
    QTest::newRow("other") << QSystemTrayIcon::Unknown << false << false;
}

void TestTaskMainForm::trayClicks()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, stopsBlinking);
    QFETCH(bool, showsMenu);
    TTaskMainForm form;
    form.NotifyChange(nullptr);
    // One tick by hand, without waiting for the timer, turns the picture to Ende. A click that
    // ends the blinking must then bring Anfang back, and one that does not leaves Ende standing.
    form.AenderungTimerTimer(nullptr);
    QCursor::setPos(300, 200);
    // Read back, as a platform may refuse to move the pointer. If it does stand at 300, 200, the
    // menu is expected at 300, 180.
    const QPoint mouse = QCursor::pos();

    activate(form, reason);

    QCOMPARE(form.AenderungTimer().isActive(), !stopsBlinking);
    QCOMPARE(form.ShownPicture(), stopsBlinking ? Picture::Anfang : Picture::Ende);
    // The icon shows that picture (the portrait has a brown frame), drawn at the size a
    // panel at scale 2 asks for.
    const QImage shown = form.TrayIcon().icon().pixmap(64).toImage();
    QCOMPARE(shown.size(), QSize(64, 64));
    // The pixel at the left edge, half way down, lies on the portrait's frame: brown while Ende is
    // shown, another colour once Anfang is back.
    QCOMPARE(shown.pixelColor(0, 32) == QColor(128, 64, 0), !stopsBlinking);
    QCOMPARE(form.RechtsPopupMenu().isVisible(), showsMenu);
    if (showsMenu)
        QCOMPARE(form.RechtsPopupMenu().pos(), QPoint(mouse.x(), mouse.y() - 20));
    form.RechtsPopupMenu().hide();
}

void TestTaskMainForm::blinksUntilLeftClick()
{
    TTaskMainForm form;
    form.NotifyChange(nullptr);
    QVERIFY(form.AenderungTimer().isActive());
    QCOMPARE(form.ShownPicture(), Picture::Anfang);
    // The picture turns with the timer's ticks, 500 ms apart, so 1500 ms leaves room for a late
    // one. The macro runs the event loop and goes on as soon as the picture is right.
    QTRY_COMPARE_WITH_TIMEOUT(form.ShownPicture(), Picture::Ende, 1500);
    QTRY_COMPARE_WITH_TIMEOUT(form.ShownPicture(), Picture::Anfang, 1500);
    QTRY_COMPARE_WITH_TIMEOUT(form.ShownPicture(), Picture::Ende, 1500);

    // A second change while blinking changes nothing.
    form.NotifyChange(nullptr);
    QVERIFY(form.AenderungTimer().isActive());

    activate(form, QSystemTrayIcon::Trigger);
    QVERIFY(!form.AenderungTimer().isActive());
    QCOMPARE(form.ShownPicture(), Picture::Anfang);
    // Longer than the interval of 500 ms: a timer still running would have turned the picture by
    // then.
    QTest::qWait(600);
    QCOMPARE(form.ShownPicture(), Picture::Anfang);
}

void TestTaskMainForm::messageBoxOption_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("showsBox");
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("no key") << QByteArray("[Datenbank]\n") << false;
    QTest::newRow("off") << QByteArray("[Datenbank]\nMessageBox=0\n") << false;
    QTest::newRow("on") << QByteArray("[Datenbank]\nMessageBox=1\n") << true;
    // Values other than 1 switch the box on as well.
    QTest::newRow("on as 2") << QByteArray("[Datenbank]\nMessageBox=2\n") << true;
}

void TestTaskMainForm::messageBoxOption()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, showsBox);
    // Null stands for no file at all; an empty array that is not null would still write one.
    if (!settings.isNull())
        m_config->write(settings);
    TTaskMainForm form;
    QCOMPARE(form.MessageBoxEnabled(), showsBox);
    // Noted from inside the box: the blinking has to start before the box opens, since
    // NotifyChange() returns only after it. The check of the timer afterwards could not tell the
    // order.
    bool blinkingWhileOpen = false;
    (*m_boxes)->whileOpen = [&](const test::ShownMessage&) {
        blinkingWhileOpen = form.AenderungTimer().isActive();
    };
    form.NotifyChange(nullptr);
    QVERIFY(form.AenderungTimer().isActive());
    QCOMPARE((*m_boxes)->shown.size(), showsBox ? 1 : 0);
    if (showsBox) {
        const test::ShownMessage& box = (*m_boxes)->shown.front();
        QCOMPARE(box.text, QStringLiteral("Änderungen in Zettlix ... !"));
        QCOMPARE(box.caption, QStringLiteral("Änderungen ..."));
        QCOMPARE(box.flags, 64);
        QVERIFY(blinkingWhileOpen);
    }
}

void TestTaskMainForm::readOptionsFollowsTheFile()
{
    TTaskMainForm form;
    QVERIFY(!form.MessageBoxEnabled());
    m_config->write("[Datenbank]\nMessageBox=1\n");
    // A changed file has no effect by itself; the form keeps what it read when it was built until
    // ReadOptions() is called.
    QVERIFY(!form.MessageBoxEnabled());
    form.ReadOptions();
    QVERIFY(form.MessageBoxEnabled());
}

void TestTaskMainForm::onlyOneAboutDialog()
{
    TTaskMainForm form;
    int dialogsSeen = 0;
    TAboutBox* first = nullptr;
    // The trigger() below returns once the dialog is closed, so this is queued first and runs in
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        first = AboutBox;
        QVERIFY(first);
        QVERIFY(form.AboutOpen());
        form.AboutMenuItem().trigger(); // returns at once: the guard is set
        QCOMPARE(AboutBox, first);
        for (QWidget* widget : QApplication::topLevelWidgets())
            dialogsSeen += qobject_cast<TAboutBox*>(widget) && widget->isVisible();
        // Ends the dialog's loop, which lets the outer trigger() return.
        AboutBox->OKButton().click();
    });
    form.AboutMenuItem().trigger();
    QCOMPARE(dialogsSeen, 1);
    QCOMPARE(AboutBox, nullptr);
    QVERIFY(!form.AboutOpen());

    // It opens again once closed.
    bool reopened = false;
    // This time the dialog goes by close() instead of its button; the guard must be cleared that
    // way too.
    QTimer::singleShot(0, [&] {
        reopened = AboutBox && AboutBox != nullptr;
        AboutBox->close();
    });
    form.AboutMenuItem().trigger();
    QVERIFY(reopened);
    QVERIFY(!form.AboutOpen());
}

void TestTaskMainForm::beendenEndsEveryLoop()
{
    TTaskMainForm form;
    bool aboutReturned = false;
    // Opens the dialog from within exec(), so that two loops are nested when Beenden comes 100 ms
    // later. Both have to end: aboutReturned shows that the inner one did, and the return of
    // exec() that the outer one did.
    QTimer::singleShot(0, [&] {
        form.AboutMenuItem().trigger();
        aboutReturned = true;
    });
    QTimer::singleShot(100, [&] {
        QVERIFY(AboutBox);
        form.BeendenMenuItem().trigger();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Should the loops not end, exec() returns 1 after five seconds and the comparison with 0
    // fails, instead of the test hanging.
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(aboutReturned);
    QVERIFY(!form.AboutOpen());
    QCOMPARE(AboutBox, nullptr);
}

void TestTaskMainForm::foreignInsert()
{
    // Another program writes the default note database.
    const QString path =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/zettlix/Zettlix.db");
    // execute() waits for the process and gives its exit code, so at 0 the row is in the file. The
    // timeout lets sqlite3 wait up to ten seconds for a lock instead of failing at once. The table
    // has to exist already, so the callers build their form first.
    QCOMPARE(QProcess::execute(QStringLiteral("sqlite3"),
                               {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), path,
                                QStringLiteral("INSERT INTO notiz VALUES ('2026-12-15 "
                                               "10:00:00', 'shell', 'neu', NULL, 0)")}),
             0);
}

void TestTaskMainForm::foreignChangeMakesTheIconBlink()
{
    TTaskMainForm form;
    QVERIFY(form.Watcher());
    QVERIFY(!form.AenderungTimer().isActive());
    foreignInsert();
    // The watcher's report reaches the form through the event loop, so the loop has to run while
    // waiting.
    QVERIFY(test::runLoopUntil([&] { return form.AenderungTimer().isActive(); }, 3000));
    QVERIFY((*m_boxes)->shown.isEmpty());
}

void TestTaskMainForm::leftClickOpensOneNotesWindow()
{
    TTaskMainForm form;
    auto notes = std::make_unique<FakeNotesWindow>();
    // The form owns the provider after the move; this pointer stays good as long as the form keeps
    // it, here to the end of the test.
    FakeNotesWindow* fake = notes.get();
    form.SetNotesWindowProvider(std::move(notes));
    bool openWhileShown = false;
    fake->whileOpen = [&] {
        openWhileShown = form.NotesOpen();
        // A change while the window is open blinks; further clicks only focus it.
        form.NotifyChange(nullptr);
        activate(form, QSystemTrayIcon::DoubleClick);
        QVERIFY(!form.AenderungTimer().isActive());
        activate(form, QSystemTrayIcon::Trigger);
        activate(form, QSystemTrayIcon::Context);
        QVERIFY(form.RechtsPopupMenu().isVisible());
        form.RechtsPopupMenu().hide();
    };
    activate(form, QSystemTrayIcon::Trigger);
    QVERIFY(openWhileShown);
    QCOMPARE(fake->opens, 1);
    // One focus for the double click and one for the left click made while the window was open;
    // the right click brought up the menu instead.
    QCOMPARE(fake->focuses, 2);
    QVERIFY(!form.NotesOpen());
}

void TestTaskMainForm::failedNotesWindowLeavesTheTrayUsable()
{
    TTaskMainForm form;
    auto notes = std::make_unique<FakeNotesWindow>();
    FakeNotesWindow* fake = notes.get();
    form.SetNotesWindowProvider(std::move(notes));
    fake->fail = true;
    activate(form, QSystemTrayIcon::Trigger);
    QVERIFY(!form.NotesOpen());
    // The exception from Open() ends up as one message box, and the form no longer counts the
    // window as open, so the next click tries again.
    QCOMPARE((*m_boxes)->shown.size(), 1);
    QCOMPARE((*m_boxes)->shown[0].text, QStringLiteral("Cannot open database \"Zettlix\""));
    fake->fail = false;
    activate(form, QSystemTrayIcon::Trigger);
    QCOMPARE(fake->opens, 2);
}

void TestTaskMainForm::runsOnWithoutDatabase()
{
    QDir().mkpath(m_config->filePath(QStringLiteral("zettlix")));
    // Points the database's alias into a folder that does not exist, so opening it fails when the
    // form is built.
    m_config->write("[Zettlix]\nPath=/nonexistent/folder/Zettlix.db\n",
                    QStringLiteral("zettlix/aliases.conf"));
    TTaskMainForm form;
    QVERIFY(!form.Watcher());
    QVERIFY(form.TrayIcon().isVisible());
    QCOMPARE((*m_boxes)->shown.size(), 1);
    const test::ShownMessage& box = (*m_boxes)->shown.front();
    QCOMPARE(box.caption, QStringLiteral("Zettlix"));
    QCOMPARE(box.flags, MessageFlags::Ok | MessageFlags::IconError);
    QVERIFY2(box.text.contains(QStringLiteral("/nonexistent/folder")), qPrintable(box.text));
    // The rest of the tray works.
    activate(form, QSystemTrayIcon::Trigger);
    form.NotifyChange(nullptr);
    QVERIFY(form.AenderungTimer().isActive());
}

void TestTaskMainForm::startsWatchingOnceTheDatabaseIsThere()
{
    // The shared folder is not mounted yet when the program starts.
    const QString folder = m_config->filePath(QStringLiteral("later"));
    QDir().mkpath(m_config->filePath(QStringLiteral("zettlix")));
    m_config->write(QStringLiteral("[Zettlix]\nPath=%1/Zettlix.db\n").arg(folder).toUtf8(),
                    QStringLiteral("zettlix/aliases.conf"));
    TTaskMainForm form;
    QVERIFY(!form.Watcher());
    QCOMPARE((*m_boxes)->shown.size(), 1);
    QVERIFY(QDir().mkpath(folder));
    // Making the folder is all the test does: the form tries again by itself and creates its
    // watcher once the database opens.
    QVERIFY(test::runLoopUntil([&] { return form.Watcher() != nullptr; }, 15000));
    QCOMPARE((*m_boxes)->shown.size(), 1); // said once
    // Written out here because foreignInsert() writes to the default path, while the alias puts
    // this database in the later folder.
    QCOMPARE(QProcess::execute(QStringLiteral("sqlite3"),
                               {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"),
                                folder + QStringLiteral("/Zettlix.db"),
                                QStringLiteral("INSERT INTO notiz VALUES ('2026-12-15 "
                                               "10:00:00', 'shell', 'neu', NULL, 0)")}),
             0);
    QVERIFY(test::runLoopUntil([&] { return form.AenderungTimer().isActive(); }, 5000));
}

void TestTaskMainForm::quitsCleanlyWhileTheChangeBoxIsOpen()
{
    m_boxes.reset();
    // The real service opens a real QMessageBox with a loop of its own, which the recorder would
    // not.
    m_app->setMessageService(std::make_unique<QtMessageService>());
    m_config->write("[Datenbank]\nMessageBox=1\n");
    // Becomes null when the watcher is deleted, which happens after the form is gone.
    QPointer<TAenderungThread> watcher;
    {
        TTaskMainForm form;
        watcher = form.Watcher();
        QVERIFY(watcher);
        QTimer poll;
        bool boxSeen = false;
        // Looks for the box every 10 ms, also from within the box's own loop, and chooses Beenden
        // there. boxSeen is set first, so a later tick does not choose it again.
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!boxSeen && box && box->text() == QStringLiteral("Änderungen in Zettlix ... !")) {
                boxSeen = true;
                form.BeendenMenuItem().trigger();
            }
        });
        poll.start(10);
        // Queued so that the insert happens once exec() runs: the watcher then reports the change
        // and the form opens the box inside the loop.
        QTimer::singleShot(0, [this] { foreignInsert(); });
        // Gives up after eight seconds with 1, which the comparison below tells from a proper end.
        QTimer::singleShot(8000, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(boxSeen);
    }
    // The form asked the watcher to stop; it ends and frees itself.
    QTRY_VERIFY(!watcher);
}

QTEST_MAIN(TestTaskMainForm)
#include "tst_taskmainform.moc"

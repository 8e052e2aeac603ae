/*
 * Tests the application object without the notes window: its handlers for exceptions, idle time,
 * activation and hints, the cursor, and the login name next to it. dispatch() wraps a callable so
 * that whatever it throws ends at the exception handler together with the sender, or in a message
 * box if no handler is set. Handlers are single slots; chaining is done by the caller, who saves
 * the present handler and calls it from the new one. The idle tests run a real event loop, because
 * idle is reached only when a loop is about to wait.
 */
#include "Application.h"
#include "Dispatch.h"
#include "RecordingMessageService.h"
#include "UserName.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace zettlix;
using test::RecordMessages;

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void escapedExceptionReachesHandlerWithSender();
    void standardDisplay_data();
    void standardDisplay();
    void failingHandlerDoesNotEscape();
    void idleRunsWhenTheLoopWaitsAndChains();
    void idleNotDoneAsksAgain();
    void activationEventsChain();
    void hintFollowsTheMouse();
    void cursorIsSetNotStacked();
    void loginNameIsTheEffectiveUsers();

private:
    // Made anew for each run, so a handler set by one test is gone in the next.
    std::unique_ptr<Application> m_app;
};

void TestApplication::init()
{
    m_app = std::make_unique<Application>();
    // The title becomes the caption of the standard message box, which standardDisplay() checks.
    m_app->setTitle(QStringLiteral("Zettlix"));
}

void TestApplication::cleanup()
{
    m_app.reset();
}

void TestApplication::escapedExceptionReachesHandlerWithSender()
{
    QObject sender;
    QObject* seenSender = nullptr;
    QString seenMessage;
    m_app->setOnException([&](QObject* s, const std::exception& e) {
        seenSender = s;
        seenMessage = exceptionMessage(e);
    });

    QTimer timer;
    timer.setSingleShot(true);
    // The exception must not travel through Qt's signal delivery, so the wrapper has to catch it
    // inside the slot and pass it on.
    connect(&timer, &QTimer::timeout, &sender,
            dispatch(&sender, [] { throw Exception(QStringLiteral("Fehler im Timer")); }));
    timer.start(0);
    QTRY_COMPARE(seenMessage, QStringLiteral("Fehler im Timer"));
    QCOMPARE(seenSender, &sender);
}

// A full stop is added unless the message already ends in one or in an exclamation mark. A thrown
// value that is no std::exception, such as 42, has no message and gets a general one.
void TestApplication::standardDisplay_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("own") << 0 << "Unable to write to Zettlix.ini.";
    QTest::newRow("ends with full stop") << 1 << "Man darf diese Datensatz nicht verändern...";
    QTest::newRow("ends with exclamation") << 2 << "Fertig !";
    QTest::newRow("standard library") << 3 << "vector too long.";
    QTest::newRow("anything else") << 4 << "Unknown error.";
}

void TestApplication::standardDisplay()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    // Records the boxes in place of showing them. No exception handler is set in this test, so the
    // standard display is used.
    RecordMessages boxes(*m_app);
    QObject sender;
    // dispatch() only returns the wrapped callable; the brackets at the end run it.
    dispatch(&sender, [kind] {
        switch (kind) {
        case 0:
            throw Exception(QStringLiteral("Unable to write to Zettlix.ini"));
        case 1:
            throw Exception(QStringLiteral("Man darf diese Datensatz nicht verändern..."));
        case 2:
            throw Exception(QStringLiteral("Fertig !"));
        case 3:
            throw std::length_error("vector too long");
        default:
            throw 42;
        }
    })();
    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(boxes->shown[0].text, text);
    QCOMPARE(boxes->shown[0].caption, QStringLiteral("Zettlix"));
    QCOMPARE(boxes->shown[0].flags, MessageFlags::Ok | MessageFlags::IconError);
}

void TestApplication::failingHandlerDoesNotEscape()
{
    // The second exception arises while the first is being handled. It has to end inside
    // dispatch(), or it would leave the test function.
    m_app->setOnException(
        [](QObject*, const std::exception&) { throw std::runtime_error("handler broke"); });
    QObject sender;
    dispatch(&sender, [] { throw Exception(QStringLiteral("x")); })();
    QVERIFY(true); // reaching here is the point
}

// Runs a real event loop for a while: only a loop that may wait ever goes idle.
static void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void TestApplication::idleRunsWhenTheLoopWaitsAndChains()
{
    int earlier = 0;
    int later = 0;
    m_app->setOnIdle([&](QObject*, bool&) { ++earlier; });

    // A component hooks idle: saves the earlier handler, calls it, puts it back later.
    const IdleEvent saved = m_app->onIdle();
    // The earlier handler is captured by value, so the new one keeps its own copy; the counters
    // are captured by reference. The check before the call matters because calling an empty
    // std::function throws.
    m_app->setOnIdle([&, saved](QObject* sender, bool& done) {
        if (saved)
            saved(sender, done);
        ++later;
    });
    runLoop(50);
    QVERIFY(later > 0);
    // Each idle call runs both handlers once, and no loop ran before the second was set, so the
    // counts must agree.
    QCOMPARE(earlier, later);

    m_app->setOnIdle(saved);
    const int laterBefore = later;
    const int earlierBefore = earlier;
    runLoop(50);
    QCOMPARE(later, laterBefore);
    QVERIFY(earlier > earlierBefore);
}

void TestApplication::idleNotDoneAsksAgain()
{
    QEventLoop loop;
    int calls = 0;
    m_app->setOnIdle([&](QObject*, bool& done) {
        ++calls;
        // The first four calls leave done false, which asks for another call; the fifth sets it
        // and ends the loop.
        done = calls >= 5;
        if (done)
            loop.quit();
    });
    // Nothing else wakes this loop before the watchdog: only Done = false brings the
    // further idle calls.
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(calls >= 5);
    // The watchdog would end the loop only after 3 seconds, so staying under 2 shows that the
    // repeated calls ended it.
    QVERIFY(clock.elapsed() < 2000);
}

void TestApplication::activationEventsChain()
{
    QStringList calls;
    m_app->setOnActivate([&](QObject*) { calls << QStringLiteral("first activate"); });
    const NotifyEvent saved = m_app->onActivate();
    // The new handler notes its own call before passing on to the saved one, hence "second" before
    // "first" in the expected list.
    m_app->setOnActivate([&, saved](QObject* sender) {
        calls << QStringLiteral("second activate");
        saved(sender);
    });
    m_app->setOnDeactivate([&](QObject*) { calls << QStringLiteral("deactivate"); });

    m_app->activate();
    QVERIFY(m_app->isActive());
    m_app->deactivate();
    QVERIFY(!m_app->isActive());
    QCOMPARE(calls, (QStringList{QStringLiteral("second activate"),
                                 QStringLiteral("first activate"), QStringLiteral("deactivate")}));
}

void TestApplication::hintFollowsTheMouse()
{
    QStringList hints;
    // The handler reads the hint while it is being called, so the new text must be in place before
    // the event goes out. Leaving the button counts as a change too and gives the empty second
    // entry.
    m_app->setOnHint([&](QObject*) { hints << m_app->hint(); });
    QPushButton button;
    button.setToolTip(QStringLiteral("Speichern"));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&button, &enter);
    QCOMPARE(m_app->hint(), QStringLiteral("Speichern"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QCOMPARE(hints, (QStringList{QStringLiteral("Speichern"), QString()}));
}

// Qt keeps override cursors on a stack, where two settings would need two restores. Here a single
// Default must clear the hourglass although it was set twice.
void TestApplication::cursorIsSetNotStacked()
{
    ScreenCursor& cursor = m_app->cursor();
    cursor.set(Cursor::HourGlass);
    cursor.set(Cursor::HourGlass);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    cursor.set(Cursor::Default);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(cursor.current(), Cursor::Default);
}

void TestApplication::loginNameIsTheEffectiveUsers()
{
    QProcess id;
    // "id -un" prints the name of the effective user; the line end it adds is trimmed before
    // comparing.
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    QVERIFY(id.waitForFinished());
    QCOMPARE(currentLoginName(), QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());
}

QTEST_MAIN(TestApplication)
#include "tst_application.moc"

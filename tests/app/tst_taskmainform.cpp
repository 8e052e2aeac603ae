#include "AboutBox.h"
#include "Application.h"
#include "RecordingMessageService.h"
#include "TaskMainForm.h"
#include "TempConfig.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace zettlix;
using Picture = TTaskMainForm::Picture;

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

private:
    std::unique_ptr<test::TempConfig> m_config;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<test::RecordMessages> m_boxes;
};

void TestTaskMainForm::init()
{
    m_config = std::make_unique<test::TempConfig>();
    m_app = std::make_unique<Application>();
    m_app->setTitle(QStringLiteral("Zettlix"));
    m_boxes = std::make_unique<test::RecordMessages>(*m_app);
}

void TestTaskMainForm::cleanup()
{
    m_boxes.reset();
    m_app.reset();
    m_config.reset();
}

void TestTaskMainForm::createsItsIconAndNoWindow()
{
    {
        TTaskMainForm form;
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
    form.AenderungTimerTimer(nullptr);
    QCursor::setPos(300, 200);
    const QPoint mouse = QCursor::pos();

    Q_EMIT form.TrayIcon().activated(reason);

    QCOMPARE(form.AenderungTimer().isActive(), !stopsBlinking);
    QCOMPARE(form.ShownPicture(), stopsBlinking ? Picture::Anfang : Picture::Ende);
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
    QTRY_COMPARE_WITH_TIMEOUT(form.ShownPicture(), Picture::Ende, 1500);
    QTRY_COMPARE_WITH_TIMEOUT(form.ShownPicture(), Picture::Anfang, 1500);
    QTRY_COMPARE_WITH_TIMEOUT(form.ShownPicture(), Picture::Ende, 1500);

    // A second change while blinking changes nothing.
    form.NotifyChange(nullptr);
    QVERIFY(form.AenderungTimer().isActive());

    Q_EMIT form.TrayIcon().activated(QSystemTrayIcon::Trigger);
    QVERIFY(!form.AenderungTimer().isActive());
    QCOMPARE(form.ShownPicture(), Picture::Anfang);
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
    QTest::newRow("on as 2") << QByteArray("[Datenbank]\nMessageBox=2\n") << true;
}

void TestTaskMainForm::messageBoxOption()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, showsBox);
    if (!settings.isNull())
        m_config->write(settings);
    TTaskMainForm form;
    QCOMPARE(form.MessageBoxEnabled(), showsBox);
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
    QVERIFY(!form.MessageBoxEnabled());
    form.ReadOptions();
    QVERIFY(form.MessageBoxEnabled());
}

void TestTaskMainForm::onlyOneAboutDialog()
{
    TTaskMainForm form;
    int dialogsSeen = 0;
    TAboutBox* first = nullptr;
    QTimer::singleShot(0, [&] {
        first = AboutBox;
        QVERIFY(first);
        QVERIFY(form.AboutOpen());
        form.AboutMenuItem().trigger(); // returns at once: the guard is set
        QCOMPARE(AboutBox, first);
        for (QWidget* widget : QApplication::topLevelWidgets())
            dialogsSeen += qobject_cast<TAboutBox*>(widget) && widget->isVisible();
        AboutBox->OKButton().click();
    });
    form.AboutMenuItem().trigger();
    QCOMPARE(dialogsSeen, 1);
    QCOMPARE(AboutBox, nullptr);
    QVERIFY(!form.AboutOpen());

    // It opens again once closed.
    bool reopened = false;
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
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(aboutReturned);
    QVERIFY(!form.AboutOpen());
    QCOMPARE(AboutBox, nullptr);
}

QTEST_MAIN(TestTaskMainForm)
#include "tst_taskmainform.moc"

/*
 * Checks the about dialog's fixed sizes and texts, the keys that close it, and the pixels its
 * blotter draws. The tests share no state: each builds its own widget on the stack. Positions are
 * compared in the coordinates of the parent, so those of the labels count from the panel and those
 * of the panel and button from the dialog.
 */
#include "AboutBox.h"
#include "MeiSmoothBlotter.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using namespace zettlix;

class TestAboutBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout();
    void enterClosesEscapeDoesNot();
    void blotterPicture();
};

void TestAboutBox::layout()
{
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("Info"));
    QCOMPARE(box.size(), QSize(327, 216));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QCOMPARE(box.Blotter().geometry(), QRect(0, 0, 327, 216));
    QCOMPARE(box.Blotter().borderWidth(), 8);

    // Labels are found by object name, and findChild gives null for an unknown one, so renaming a
    // label in the dialog means changing this test too.
    const auto label = [&](const char* name) {
        return box.findChild<QLabel*>(QLatin1String(name));
    };
    QCOMPARE(label("Label1")->text(), QStringLiteral("Zettlix"));
    QCOMPARE(label("Label1")->font().pixelSize(), 32);
    QCOMPARE(label("Version")->text(), QStringLiteral("Version 1.0"));
    QVERIFY(!label("Label2")->text().isEmpty());
    QVERIFY(!label("Copyright")->text().isEmpty());
    QVERIFY(label("Lizenz")->text().contains(QLatin1String("MIT-Lizenz")));
    const auto* panel = box.findChild<QWidget*>(QStringLiteral("Panel"));
    QCOMPARE(panel->geometry(), QRect(16, 19, 297, 142));

    // Every line's text is centred on the panel at its own height; the licence goes
    // under the copyright, as high as that is.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const auto* copyright = label("Copyright");
    const struct
    {
        const char* name;
        int top;
    } lines[] = {{"Label1", 16},
                 {"Version", 51},
                 {"Label2", 88},
                 {"Copyright", 104},
                 {"Lizenz", copyright->y() + copyright->sizeHint().height() + 1}};
    for (const auto& line : lines) {
        const QLabel* shown = label(line.name);
        const QFontMetrics metrics = shown->fontMetrics();
        // Where the text itself falls, not the label around it: aligned in the label's contents,
        // then moved by the label's position onto the panel. The panel is 297 wide, its centre at
        // 148.5, so a text 101 wide may start at 97, 98 or 99.
        const QRect text =
            QStyle::alignedRect(shown->layoutDirection(), shown->alignment(),
                                QSize(metrics.horizontalAdvance(shown->text()), metrics.height()),
                                shown->contentsRect().translated(shown->pos()));
        QVERIFY2(qAbs((text.left() + text.width() / 2.0) - panel->width() / 2.0) <= 1.0,
                 qPrintable(QStringLiteral("%1: text at %2, %3 wide")
                                .arg(QLatin1String(line.name))
                                .arg(text.left())
                                .arg(text.width())));
        QVERIFY2(shown->geometry().contains(text), line.name);
        QCOMPARE(shown->y(), line.top);
        QVERIFY2(shown->geometry().bottom() < panel->height(), line.name);
    }
    QCOMPARE(box.OKButton().text(), QStringLiteral("OK"));
    QCOMPARE(box.OKButton().geometry(), QRect(232, 176, 81, 24));
    QVERIFY(box.OKButton().isDefault());
}

// open() shows the dialog without a loop of its own, so the test goes on and can send keys.
// Accepted tells closing by the button from a rejection.
void TestAboutBox::enterClosesEscapeDoesNot()
{
    TAboutBox box;
    box.open();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(box.isVisible());
    QTest::keyClick(&box.OKButton(), Qt::Key_Return);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

void TestAboutBox::blotterPicture()
{
    TmeiSmoothBlotter blotter;
    blotter.setColor(QColor(0, 128, 0));
    blotter.resize(327, 216);
    const QImage picture = blotter.grab().toImage();
    const int middle = picture.height() / 2;
    QCOMPARE(picture.pixelColor(picture.width() / 2, middle), QColor(0, 128, 0));
    QCOMPARE(picture.pixelColor(0, middle), QColor(Qt::black));
    // These four columns cross the left border from outside to inside, at half height and so away
    // from the corners.
    QCOMPARE(picture.pixelColor(1, middle), QColor(192, 192, 192));
    QCOMPARE(picture.pixelColor(6, middle), QColor(Qt::black));
    QCOMPARE(picture.pixelColor(7, middle), QColor(192, 192, 192));
    // The points mirror each other about the centre: 4 + 322 = 327 - 1 and 9 + 206 = 216 - 1.
    for (const QPoint corner : {QPoint(4, 9), QPoint(322, 9), QPoint(4, 206), QPoint(322, 206)})
        QCOMPARE(picture.pixelColor(corner), QColor(128, 128, 0));
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"

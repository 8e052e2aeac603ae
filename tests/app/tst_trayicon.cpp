#include "GridIconEngine.h"
#include "TrayPictures.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace zettlix;

namespace {

// A stretch of one row of a picture, on its 32 x 32 grid, from the left edge to `end`,
// crossing areas of the given colours only: where two of them meet, the pixels between
// are blends.
struct Stretch
{
    qreal row;
    qreal end;
    QList<QRgb> colours;
};

struct TrayPicture
{
    GridPicture picture;
    QString file; // what zettlix-art wrote, as the program shipped it
    Stretch stretch;
};

TrayPicture trayPicture(const QString& name)
{
    if (name == QLatin1String("anfang")) // transparent, the sheet's navy edge, cyan sheet
        return {notePadPicture(),
                QStringLiteral(":/icons/anfang.png"),
                {17.5, 9, {qRgba(0, 0, 0, 0), qRgb(0, 0, 128), qRgb(0, 255, 255)}}};
    // brown frame, yellow frame, teal ground
    return {portraitPicture(),
            QStringLiteral(":/icons/ende.png"),
            {16, 6, {qRgb(128, 64, 0), qRgb(255, 255, 0), qRgb(0, 128, 128)}}};
}

// Antialiasing tints the pixels next to an edge a little; a blend differs more.
bool near(QRgb a, QRgb b)
{
    constexpr int Tint = 24;
    return qAbs(qRed(a) - qRed(b)) <= Tint && qAbs(qGreen(a) - qGreen(b)) <= Tint &&
           qAbs(qBlue(a) - qBlue(b)) <= Tint && qAbs(qAlpha(a) - qAlpha(b)) <= Tint;
}

int blendedPixels(const QImage& image, const Stretch& stretch)
{
    const qreal scale = image.width() / 32.0;
    const int y = int(stretch.row * scale);
    int blended = 0;
    for (int x = 0; x < int(stretch.end * scale); ++x) {
        const QRgb pixel = image.pixel(x, y);
        blended += std::none_of(stretch.colours.begin(), stretch.colours.end(),
                                [&](QRgb colour) { return near(pixel, colour); });
    }
    return blended;
}

int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The pixels alone, for comparison.
QImage argb(const QImage& image)
{
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    pixels.setDevicePixelRatio(1);
    return pixels;
}

} // namespace

class TestTrayIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offersSizesAboveAndBelowItsFile();
    void sharpAtEverySize_data();
    void sharpAtEverySize();
};

void TestTrayIcon::offersSizesAboveAndBelowItsFile()
{
    // A StatusNotifierItem host gets the offered sizes up to 64 pixels and scales the
    // nearest to its panel.
    for (const char* name : {"anfang", "ende"}) {
        const QList<QSize> sizes =
            GridIconEngine::icon(trayPicture(QLatin1String(name)).picture).availableSizes();
        QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)), name);
        QVERIFY2(std::any_of(sizes.begin(), sizes.end(),
                             [](QSize size) { return size.width() > 32 && size.width() <= 64; }),
                 name);
    }
}

void TestTrayIcon::sharpAtEverySize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("side");
    QTest::addColumn<qreal>("ratio");
    for (const QString& name : {QStringLiteral("anfang"), QStringLiteral("ende")}) {
        for (int side : {16, 22, 24, 32, 44, 48, 64, 128, 256})
            QTest::addRow("%s %d", qPrintable(name), side) << name << side << 1.0;
        for (int side : {16, 22, 24, 32, 64, 128})
            QTest::addRow("%s %d at 2x", qPrintable(name), side) << name << side << 2.0;
    }
}

void TestTrayIcon::sharpAtEverySize()
{
    QFETCH(QString, name);
    QFETCH(int, side);
    QFETCH(qreal, ratio);
    const TrayPicture tray = trayPicture(name);
    const QIcon icon = GridIconEngine::icon(tray.picture);
    const int pixels = qRound(side * ratio);

    const QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
    QCOMPARE(pixmap.size(), QSize(pixels, pixels));
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    const QImage picture = argb(pixmap.toImage());

    // An XEmbed tray paints the icon into its window, in the window's device pixels.
    QImage window(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(ratio);
    window.fill(Qt::transparent);
    {
        QPainter painter(&window);
        icon.paint(&painter, QRect(0, 0, side, side));
    }
    QCOMPARE(argb(window), picture);

    const QImage file = argb(QImage(tray.file));
    QCOMPARE(file.size(), QSize(32, 32));
    if (pixels == 32) {
        // The look of the 32 pixel picture stays as it has always been.
        QCOMPARE(picture, file);
        return;
    }
    // Drawn anew rather than enlarged or reduced: straight edges blend over one pixel at
    // most (a smooth enlargement smears them over several), curves are smoothed (a
    // pixel-for-pixel enlargement keeps the file's few colours).
    QVERIFY2(blendedPixels(picture, tray.stretch) <= 2,
             qPrintable(QString::number(blendedPixels(picture, tray.stretch))));
    QVERIFY(colourCount(picture) > colourCount(file));
}

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"

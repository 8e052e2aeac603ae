// Paints the pictures of Zettlix on a 32 x 32 grid and writes them as PNG files.
// Usage: zettlix-art <output directory>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

using Painter = std::function<void(QPainter&)>;

QImage render(int size, const Painter& paint, bool opaque)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, size > 32);
    painter.scale(size / 32.0, size / 32.0);
    paint(painter);
    return image;
}

// A spiral-bound note pad: a cyan ruled sheet with a red margin line.
void paintNotePad(QPainter& p)
{
    const QRectF sheet(5, 4, 23, 26);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(0, 128, 128));
    p.drawRect(sheet.translated(1.5, 1.5));
    p.setBrush(QColor(0, 255, 255));
    p.drawRect(sheet);
    p.setPen(QPen(QColor(0, 0, 255), 1));
    for (int y = 11; y <= 27; y += 4)
        p.drawLine(QPointF(7, y + 0.5), QPointF(26, y + 0.5));
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.drawLine(QPointF(10.5, 8), QPointF(10.5, 29));
    // The spiral: rings over the top edge.
    p.setBrush(Qt::NoBrush);
    for (int x = 8; x <= 24; x += 4) {
        p.setPen(QPen(Qt::black, 1.2));
        p.drawArc(QRectF(x - 1.5, 1.5, 3, 5), 0, 180 * 16);
        p.setPen(QPen(QColor(128, 128, 128), 1));
        p.drawLine(QPointF(x + 1.5, 4), QPointF(x + 1.5, 6));
    }
}

// A framed portrait of a face, fully opaque.
void paintPortrait(QPainter& p)
{
    p.fillRect(QRectF(0, 0, 32, 32), QColor(128, 64, 0));
    p.fillRect(QRectF(2, 2, 28, 28), QColor(255, 255, 0));
    p.fillRect(QRectF(4, 4, 24, 24), QColor(0, 128, 128));
    p.setPen(QPen(QColor(128, 0, 0), 1));
    p.setBrush(QColor(255, 200, 150));
    p.drawEllipse(QRectF(9, 7, 14, 17));
    p.setBrush(QColor(128, 64, 0));
    p.setPen(Qt::NoPen);
    p.drawChord(QRectF(9, 6, 14, 10), 0, 180 * 16);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(12, 14, 2, 2));
    p.drawEllipse(QRectF(18, 14, 2, 2));
    p.setPen(QPen(QColor(192, 0, 0), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(12.5, 16, 7, 5), 200 * 16, 140 * 16);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(QRectF(8, 25, 16, 3));
}

bool save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "zettlix-art: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zettlix-art <output directory>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.absolutePath()))
        return 1;

    bool ok = save(render(32, paintNotePad, false), out.filePath(QStringLiteral("anfang.png"))) &&
              save(render(32, paintPortrait, true), out.filePath(QStringLiteral("ende.png")));
    for (int size : {16, 32, 48, 64, 128, 256})
        ok = ok && save(render(size, paintNotePad, false),
                        out.filePath(QStringLiteral("zettlix-%1.png").arg(size)));
    return ok ? 0 : 1;
}

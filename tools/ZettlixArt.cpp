// Paints the pictures of Zettlix on a 32 x 32 grid and writes them as PNG files. The tray's
// two pictures come from the program, which draws them at any size.
// Usage: zettlix-art <output directory>

#include "GridPicture.h"
#include "TrayPictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

using Painter = zettlix::GridPicture::Paint;

// Toolbar and tree pictures, drawn on a 16 x 16 grid laid over the 32 x 32 one.
void scale16(QPainter& p)
{
    // Pen widths are scaled as well: a 0.5 pen is one unit wide on the 32 grid.
    p.scale(2, 2);
}

void paintNeu(QPainter& p) // a blank sheet with a folded corner and a star
{
    scale16(p);
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(Qt::white);
    // The outline cuts the corner between (10, 1) and (13, 4); the two lines after it draw the
    // fold.
    const QPointF sheet[] = {{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}};
    p.drawPolygon(sheet, 5);
    p.drawLine(QPointF(10, 1), QPointF(10, 4));
    p.drawLine(QPointF(10, 4), QPointF(13, 4));
    // Three strokes crossing at (3, 5) make the star, centred on the sheet's left edge.
    p.setPen(QPen(QColor(255, 200, 0), 1.2));
    p.drawLine(QPointF(1, 3), QPointF(5, 7));
    p.drawLine(QPointF(5, 3), QPointF(1, 7));
    p.drawLine(QPointF(3, 2.5), QPointF(3, 7.5));
}

void paintSpeichern(QPainter& p) // a floppy disk
{
    scale16(p);
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(QColor(0, 0, 160));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(192, 192, 192));
    // Ends at 9 + 5.5 = 14.5, exactly on the lower edge of the body, 1.5 + 13.
    p.drawRect(QRectF(4, 9, 8, 5.5));
    // fillRect ignores the pen, so this patch gets no black outline.
    p.fillRect(QRectF(9, 2.5, 2, 3), QColor(0, 0, 160));
}

void paintAendern(QPainter& p) // a pencil over a sheet
{
    scale16(p);
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 3.5, 10, 11));
    p.setPen(QPen(QColor(0, 0, 255), 0.6));
    // Lines at 6, 8, 10 and 12; one at 14 would nearly touch the sheet's edge at 14.5.
    for (qreal y = 6; y < 14; y += 2)
        p.drawLine(QPointF(3, y), QPointF(9, y));
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(QColor(255, 200, 0));
    // Painted last, so that it covers the sheet and its lines. The tip is at (4.5, 11.5).
    const QPointF pencil[] = {{13, 1}, {15, 3}, {7, 11}, {4.5, 11.5}, {5, 9}};
    p.drawPolygon(pencil, 5);
}

void paintAbbrechen(QPainter& p) // a red cross
{
    scale16(p);
    // Round caps add half the pen's width, 1.25, beyond each end, so the strokes reach from 2.25
    // to 13.75 and stay inside the grid.
    p.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

// The flag changes the colours alone, so the enabled and disabled pictures have the same shape.
void paintLoeschen(QPainter& p, bool enabled) // a waste bin
{
    scale16(p);
    const QColor body = enabled ? QColor(128, 128, 128) : QColor(192, 192, 192);
    const QColor line = enabled ? Qt::black : QColor(128, 128, 128);
    p.setPen(QPen(line, 0.6));
    p.setBrush(body);
    const QPointF bin[] = {{3.5, 4}, {12.5, 4}, {11.5, 15}, {4.5, 15}};
    p.drawPolygon(bin, 4);
    p.drawRect(QRectF(2.5, 2.5, 11, 1.5));
    p.drawRect(QRectF(6.5, 1, 3, 1.5));
    // Ribs at 6, 8 and 10; steps of 2 are exact in floating point, so the <= surely includes the
    // last.
    for (qreal x = 6; x <= 10; x += 2)
        p.drawLine(QPointF(x, 6), QPointF(x, 13.5));
}

void paintWieder(QPainter& p, bool enabled) // a green arrow turning back
{
    scale16(p);
    const QColor colour = enabled ? QColor(0, 140, 0) : QColor(160, 160, 160);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, anticlockwise from three o'clock. The arc starts at
    // the top, (8, 3), and the negative span takes it clockwise through 270 degrees to the left
    // side, (3, 8), leaving the upper left quarter open.
    p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, -270 * 16);
    // Without this the 2-wide pen would outline the head and make it larger.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The base is centred on the arc's start at (8, 3) and the point faces left, into the open
    // quarter.
    const QPointF head[] = {{8, 0.5}, {8, 5.5}, {4.5, 3}};
    p.drawPolygon(head, 3);
}

void paintRoot(QPainter& p) // a notepad window with a pen
{
    scale16(p);
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(QRectF(1.5, 1.5, 12, 3));
    p.setBrush(QColor(255, 255, 200));
    p.drawRect(QRectF(1.5, 4.5, 12, 10));
    p.setPen(QPen(QColor(0, 0, 255), 0.6));
    // Four lines, at 7, 9, 11 and 13, within the page that reaches from 4.5 to 14.5.
    for (qreal y = 7; y < 14; y += 2)
        p.drawLine(QPointF(3, y), QPointF(11, y));
    p.setPen(QPen(QColor(128, 0, 0), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 6), QPointF(9.5, 13));
}

void paintPin(QPainter& p) // a pin
{
    scale16(p);
    p.setPen(QPen(Qt::black, 0.6));
    p.drawLine(QPointF(8, 9), QPointF(4, 15));
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(QRectF(6, 1, 8, 8));
    p.setBrush(QColor(255, 160, 160));
    // The highlight lies inside the head and must not get the black outline.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(8, 2.5, 2.5, 2.5));
}

void paintPerson(QPainter& p) // a person
{
    scale16(p);
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(QColor(255, 200, 150));
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.setBrush(QColor(0, 100, 200));
    // The full ellipse would reach from 8 to 22, beyond the grid. The chord from 0 to 180 degrees
    // keeps its upper half, shoulders with a flat base at 15.
    p.drawChord(QRectF(2.5, 8, 11, 14), 0, 180 * 16);
}

void paintBoard(QPainter& p) // a notice board with notes pinned on it
{
    scale16(p);
    p.setPen(QPen(QColor(96, 48, 0), 1));
    p.setBrush(QColor(200, 150, 80));
    p.drawRect(QRectF(1, 2, 14, 11));
    p.drawLine(QPointF(4, 13), QPointF(3, 15.5));
    p.drawLine(QPointF(12, 13), QPointF(13, 15.5));
    p.setPen(QPen(Qt::black, 0.4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 4, 4, 4));
    p.setBrush(QColor(255, 255, 128));
    p.drawRect(QRectF(8.5, 5, 4.5, 5));
    // The pins come after the notes so as to lie on top, each across its note's upper edge: the
    // first spans 3.5 to 5, where the note starts at 4.
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(QRectF(4.5, 3.5, 1.5, 1.5));
    p.drawEllipse(QRectF(10, 4.5, 1.5, 1.5));
}

bool save(const QImage& image, const QString& path)
{
    // The format is named, so it does not depend on the file's suffix.
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "zettlix-art: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Created before argc is tested, because Qt takes its own options, such as -platform, out of
    // argc and argv; the count then covers what is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zettlix-art <output directory>\n");
        // 2 tells of wrong usage, 1 of a directory or file that could not be written.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Also succeeds when the directory already exists.
    if (!QDir().mkpath(out.absolutePath()))
        return 1;

    const zettlix::GridPicture notePad = zettlix::notePadPicture();
    // && stops at the first failure, so after one no further picture is rendered, here or in the
    // loops below.
    bool ok = save(notePad.render(32), out.filePath(QStringLiteral("anfang.png"))) &&
              save(zettlix::portraitPicture().render(32), out.filePath(QStringLiteral("ende.png")));
    // The name becomes the file's name and the size goes to render(). Painters with an enabled
    // flag are wrapped in lambdas that fix it, since a painter is called with nothing but the
    // QPainter.
    const struct
    {
        const char* name;
        int size;
        Painter paint;
    } pictures[] = {
        {"neu", 20, paintNeu},
        {"speichern", 20, paintSpeichern},
        {"aendern", 20, paintAendern},
        {"abbrechen", 20, paintAbbrechen},
        {"loeschen", 20, [](QPainter& p) { paintLoeschen(p, true); }},
        {"loeschen-disabled", 20, [](QPainter& p) { paintLoeschen(p, false); }},
        {"wieder", 20, [](QPainter& p) { paintWieder(p, true); }},
        {"wieder-disabled", 20, [](QPainter& p) { paintWieder(p, false); }},
        {"topic-root", 16, paintRoot},
        {"topic-note", 16, paintPin},
        {"topic-private", 16, paintPerson},
        {"topic-public", 16, paintBoard},
    };
    for (const auto& picture : pictures)
        ok = ok && save(zettlix::GridPicture(picture.paint, false).render(picture.size),
                        out.filePath(QString::fromLatin1(picture.name) + QStringLiteral(".png")));
    // The note pad again, once per size: 48 gives zettlix-48.png.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        ok = ok &&
             save(notePad.render(size), out.filePath(QStringLiteral("zettlix-%1.png").arg(size)));
    return ok ? 0 : 1;
}

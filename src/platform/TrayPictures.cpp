/*
 * Paints the two tray pictures as vector shapes in a square 32 units wide. Each painting function
 * is handed to a GridPicture together with a flag, and draws from back to front, so the order of
 * the calls decides what covers what.
 */
#include "TrayPictures.h"

#include <QPainter>

namespace zettlix {

namespace {

// A cyan ruled sheet with a red margin line.
void paintNotePad(QPainter& p)
{
    const QRectF sheet(5, 4, 23, 26);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(0, 128, 128));
    // The shadow comes first: the sheet then covers all but a strip 1.5 units wide at the right
    // and the bottom.
    p.drawRect(sheet.translated(1.5, 1.5));
    p.setBrush(QColor(0, 255, 255));
    p.drawRect(sheet);
    p.setPen(QPen(QColor(0, 0, 255), 1));
    // Five lines, at y = 11, 15, 19, 23 and 27. The added 0.5 centres the pen, so that it fills
    // one row of the grid instead of straddling two.
    for (int y = 11; y <= 27; y += 4)
        p.drawLine(QPointF(7, y + 0.5), QPointF(26, y + 0.5));
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.drawLine(QPointF(10.5, 8), QPointF(10.5, 29));
    // The spiral: rings over the top edge.
    p.setBrush(Qt::NoBrush);
    for (int x = 8; x <= 24; x += 4) {
        p.setPen(QPen(Qt::black, 1.2));
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: 180 * 16
        // is the upper half. For x = 8 it ends at (9.5, 4), where the grey line goes on downwards.
        p.drawArc(QRectF(x - 1.5, 1.5, 3, 5), 0, 180 * 16);
        p.setPen(QPen(QColor(128, 128, 128), 1));
        p.drawLine(QPointF(x + 1.5, 4), QPointF(x + 1.5, 6));
    }
}

void paintPortrait(QPainter& p)
{
    // Three nested squares, each 2 units further in, leave a brown and a yellow border around the
    // background. The first covers the whole grid.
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
    // From 200 degrees on through 140 to 340: the lower part of the ellipse, a smile.
    p.drawArc(QRectF(12.5, 16, 7, 5), 200 * 16, 140 * 16);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(QRectF(8, 25, 16, 3));
}

} // namespace

GridPicture notePadPicture()
{
    return GridPicture(paintNotePad, false);
}

GridPicture portraitPicture()
{
    return GridPicture(paintPortrait, true);
}

} // namespace zettlix

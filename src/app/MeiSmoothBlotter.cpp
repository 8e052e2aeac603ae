/*
 * Paints the blotter from a cached pixmap. Changing the border or colour, or resizing, drops the
 * pixmap; the next paint event renders it anew and copies it to the screen.
 */
#include "MeiSmoothBlotter.h"

#include <QPainter>
#include <QPainterPath>

namespace zettlix {

TmeiSmoothBlotter::TmeiSmoothBlotter(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background before painting, so the picture must cover the whole
    // widget, which renderPicture's first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TmeiSmoothBlotter::setBorderWidth(int width)
{
    m_borderWidth = width;
    m_picture = QPixmap();
    update();
}

void TmeiSmoothBlotter::setColor(const QColor& color)
{
    m_color = color;
    m_picture = QPixmap();
    update();
}

void TmeiSmoothBlotter::resizeEvent(QResizeEvent*)
{
    m_picture = QPixmap();
}

void TmeiSmoothBlotter::paintEvent(QPaintEvent*)
{
    // A dropped pixmap is null and has size 0 x 0, so it differs from that of a visible widget.
    if (m_picture.size() != size())
        renderPicture();
    QPainter(this).drawPixmap(0, 0, m_picture);
}

void TmeiSmoothBlotter::renderPicture()
{
    m_picture = QPixmap(size());
    QPainter p(&m_picture);
    const QRect area = rect();
    p.fillRect(area, m_color);

    // Double lines along the edges: black outside, silver inside, twice.
    const int b = m_borderWidth;
    const auto frame = [&](int inset, const QColor& colour) {
        p.setPen(colour);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the extra
        // -1.
        p.drawRect(area.adjusted(inset, inset, -inset - 1, -inset - 1));
    };
    frame(0, Qt::black);
    frame(1, QColor(192, 192, 192));
    frame(b - 2, Qt::black);
    frame(b - 1, QColor(192, 192, 192));

    // Corner pieces: olive triangles with a yellow seam and a black edge.
    const int c = 3 * b;
    const auto corner = [&](QPoint at, int dx, int dy) {
        QPainterPath piece;
        piece.moveTo(at);
        piece.lineTo(at + QPoint(dx * c, 0));
        piece.lineTo(at + QPoint(0, dy * c));
        piece.closeSubpath();
        p.setPen(Qt::black);
        p.setBrush(QColor(128, 128, 0));
        p.drawPath(piece);
        p.setPen(QPen(QColor(255, 255, 0), 1));
        // With b = 8, c is 24 and the top left seam runs from (21, 2) to (2, 21), just inside the
        // slanted edge.
        p.drawLine(at + QPoint(dx * (c - 3), dy * 2), at + QPoint(dx * 2, dy * (c - 3)));
    };
    corner(area.topLeft(), 1, 1);
    corner(area.topRight(), -1, 1);
    corner(area.bottomLeft(), 1, -1);
    corner(area.bottomRight(), -1, -1);
}

} // namespace zettlix

/*
 * Renders a picture by scaling the painter, so that drawing code written for 32 units fills any
 * side.
 */
#include "GridPicture.h"

#include <QPainter>

namespace zettlix {

namespace {

constexpr int Grid = 32;

} // namespace

GridPicture::GridPicture(Paint paint, bool opaque) : m_paint(std::move(paint)), m_opaque(opaque) {}

QImage GridPicture::render(int side) const
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(m_opaque ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, side != Grid);
    // At side 64 a grid unit covers 2 pixels, at side 16 half a pixel.
    painter.scale(qreal(side) / Grid, qreal(side) / Grid);
    m_paint(painter);
    return image;
}

} // namespace zettlix

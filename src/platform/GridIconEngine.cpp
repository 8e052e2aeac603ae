#include "GridIconEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace zettlix {

namespace {

int squareSide(const QSize& size)
{
    return std::max(0, std::min(size.width(), size.height()));
}

} // namespace

GridIconEngine::GridIconEngine(GridPicture picture) : m_picture(std::move(picture)) {}

QIcon GridIconEngine::icon(GridPicture picture)
{
    return QIcon(new GridIconEngine(std::move(picture)));
}

void GridIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State)
{
    const int side = squareSide(rect.size());
    if (side == 0)
        return;
    // Drawn in the device's pixels: at a scale factor of 2, an XEmbed tray's 32 pixel
    // window has 64 of them a side.
    const QPaintDevice* device = painter->device();
    const qreal scale = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    QRect target(QPoint(), QSize(side, side));
    target.moveCenter(rect.center());
    painter->drawPixmap(target, drawn(target.size() * scale, scale));
}

QSize GridIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = squareSide(size);
    return QSize(side, side);
}

QPixmap GridIconEngine::pixmap(const QSize& size, QIcon::Mode, QIcon::State)
{
    return drawn(size, 1);
}

QPixmap GridIconEngine::scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale)
{
    // Qt before 6.8 passes the size in device pixels, later versions in logical ones.
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    return drawn(size, scale);
#else
    return drawn(size * scale, scale);
#endif
}

QList<QSize> GridIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    // Qt sends a StatusNotifierItem host the sizes listed here (up to 64), and the host
    // scales the nearest one to its panel: a list without sizes above 32 leaves it only
    // enlargements at a scale factor of 2.
    QList<QSize> sizes;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        sizes.append(QSize(side, side));
    return sizes;
}

QIconEngine* GridIconEngine::clone() const
{
    return new GridIconEngine(m_picture);
}

QString GridIconEngine::key() const
{
    return QStringLiteral("zettlix-grid");
}

QPixmap GridIconEngine::drawn(const QSize& pixels, qreal scale) const
{
    const int side = squareSide(pixels);
    if (side == 0)
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(m_picture.render(side));
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace zettlix

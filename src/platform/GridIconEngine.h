#pragma once

#include "GridPicture.h"

#include <QIconEngine>

namespace zettlix {

// An icon that draws its grid picture anew at every size it is asked for, so that a
// panel at any scale shows it sharp rather than an enlarged small picture.
class GridIconEngine : public QIconEngine
{
public:
    explicit GridIconEngine(GridPicture picture);

    static QIcon icon(GridPicture picture);

    // Every mode and state shows the same picture: the tray never disables its icon.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    // The picture on the largest square that fits the device pixels, for a device of
    // that pixel ratio.
    QPixmap drawn(const QSize& pixels, qreal scale) const;

    GridPicture m_picture;
};

} // namespace zettlix

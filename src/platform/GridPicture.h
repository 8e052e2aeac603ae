#pragma once

#include <QImage>

#include <functional>

class QPainter;

namespace zettlix {

// A picture drawn by code on a 32 x 32 grid, so that it can be rendered at any size.
class GridPicture
{
public:
    using Paint = std::function<void(QPainter&)>;

    // An opaque picture is drawn on white, a transparent one on nothing.
    GridPicture(Paint paint, bool opaque);

    // The picture on a square of the given side in pixels. At 32 it is drawn without
    // antialiasing, pixel for pixel as it was designed; any other side is smoothed.
    QImage render(int side) const;

private:
    Paint m_paint;
    bool m_opaque;
};

} // namespace zettlix

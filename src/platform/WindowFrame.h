#pragma once

#include <QMargins>
#include <QRect>

class QWindow;

namespace zettlix {

// The frame a window manager draws around a top-level window. The settings keep a
// window's outer size, frame included, but a window is given its inner size; on X11 the
// manager tells the frame's size only once the window is mapped, unless asked before.
class WindowFrame
{
public:
    // The frame the manager will draw around the window, asked before the window is
    // first shown, in the window's own (device-independent) pixels, which at a scale
    // factor of 1.5 or 2 may be fractions; none where no manager draws one or it does
    // not say within a moment.
    static QMarginsF expected(QWindow& window);
    // The window's outer rectangle on the screen now, frame included.
    static QRect outerGeometry(QWindow& window);
    // The window's inner size for an outer size.
    static QSize innerSize(const QSize& outer, const QMarginsF& frame);
    // Whether a window's frame on the screen is where it was put, but for the rounding
    // of its pixels at a scale factor such as 1.5.
    static bool sameUpToRounding(const QRect& shown, const QRect& placed);
    // Whether the program may place its windows itself: under Wayland the compositor
    // does, and a window never learns where it stands.
    static bool canPlaceWindows();
};

} // namespace zettlix

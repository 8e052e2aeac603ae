#pragma once

#include <QProxyStyle>

namespace zettlix {

// The program's look with a focus that can be seen from across the room: the control that
// has the keyboard draws a solid frame in the selection colour, two pixels wide, where the
// plain style draws a faint dotted one or, on a read-only text, none at all. Everything
// else is drawn as the underlying style draws it.
class FocusStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    // Over the platform's default style.
    FocusStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    // A view's frame is as wide as its focus frame: the view's contents would cover the
    // inner line of a narrower one.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    static constexpr int FrameWidth = 2;
};

} // namespace zettlix

#include "FocusStyle.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyleOption>

namespace zettlix {

namespace {

void drawFocusFrame(QPainter* painter, const QRect& rect, const QPalette& palette)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(palette.color(QPalette::Active, QPalette::Highlight), FocusStyle::FrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the line: half of it inside the rectangle.
    const int inset = FocusStyle::FrameWidth / 2;
    painter->drawRect(rect.adjusted(inset, inset, -inset, -inset));
    painter->restore();
}

} // namespace

FocusStyle::FocusStyle() : QProxyStyle() {}

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const
{
    if (element == PE_FrameFocusRect) {
        drawFocusFrame(painter, option->rect, option->palette);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // A line edit's own sign of the focus is a thin line in a paler colour.
    if (element == PE_FrameLineEdit && (option->state & State_HasFocus))
        drawFocusFrame(painter, option->rect, option->palette);
}

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // A button's: its outline, in a paler colour.
    if (element == CE_PushButtonBevel && (option->state & State_HasFocus))
        drawFocusFrame(painter, option->rect, option->palette);
    // A view or a text: its frame shows that the keys act inside it, whether or not it
    // shows a cursor or a current row.
    if (element == CE_ShapedFrame && (option->state & State_HasFocus) &&
        qobject_cast<const QAbstractScrollArea*>(widget))
        drawFocusFrame(painter, option->rect, option->palette);
}

int FocusStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QAbstractScrollArea*>(widget))
        return std::max(base, FrameWidth);
    return base;
}

} // namespace zettlix

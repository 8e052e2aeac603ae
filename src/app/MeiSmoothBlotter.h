#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace zettlix {

// A panel painted like a desk blotter: filled with its colour, framed by black and
// silver double lines, with olive, yellow and black corner pieces. The picture is
// drawn off-screen and copied to the screen in one step.
class TmeiSmoothBlotter : public QWidget
{
    Q_OBJECT

public:
    explicit TmeiSmoothBlotter(QWidget* parent = nullptr);

    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void renderPicture();

    int m_borderWidth = 8;
    QColor m_color = Qt::darkGreen;
    QPixmap m_picture;
};

} // namespace zettlix

#pragma once

#include <QObject>

namespace zettlix {

// For a text field whose Tab moves on to the next control, as the tab order says:
// Ctrl+Tab types a tab into it while it can be typed into, ahead of any shortcut of the
// window on the same keys.
class CtrlTabTypesATab final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace zettlix

#pragma once

#include <QString>

class QWidget;

namespace zettlix {

// A control under its caption, in a box of its own: the caption's mnemonic moves the keys
// into the control, and a screen reader names the control by the caption.
QWidget* labelledBox(const QString& caption, QWidget* control);

} // namespace zettlix

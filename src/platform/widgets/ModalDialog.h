#pragma once

class QDialog;
class QWidget;

namespace zettlix {

// The window a dialog of the program belongs over: the given owner; else the modal
// dialog open now; else the program's open main window (the notes window); none when
// nothing of the program is open.
QWidget* dialogOwner(QWidget* owner = nullptr);

// Shows a dialog modally and returns its result. It is modal to its owner's windows
// alone, not to the whole program: the tray icon, a window of its own, keeps answering
// while a dialog is open. centred: in the middle of the screen that holds the owner (the
// primary screen without owner), not over the owner.
int execModal(QDialog& dialog, bool centred);

} // namespace zettlix

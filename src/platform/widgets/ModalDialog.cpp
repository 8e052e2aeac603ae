/*
 * Picks the window a dialog belongs over and runs the dialog modally to that window. For a centred
 * dialog, execModal() sizes it, learns its frame from WindowFrame and places it before exec()
 * shows it.
 */
#include "ModalDialog.h"

#include "WindowFrame.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace zettlix {

QWidget* dialogOwner(QWidget* owner)
{
    if (owner)
        return owner;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Hidden main windows are passed over, so a dialog never hangs on a window that is not shown.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(window) && window->isVisible())
            return window;
    return nullptr;
}

int execModal(QDialog& dialog, bool centred)
{
    dialog.setWindowModality(Qt::WindowModal);
    if (centred) {
        const QWidget* owner = dialog.parentWidget();
        QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            // Placed with its frame before it is first shown, so that it appears where it
            // belongs at once.
            dialog.adjustSize();
            dialog.setScreen(screen);
            // Called for its effect: it creates the native window, without which windowHandle()
            // may be null in the next line.
            dialog.winId();
            const QMarginsF frame = WindowFrame::expected(*dialog.windowHandle());
            const QSize outerSize(qRound(dialog.width() + frame.left() + frame.right()),
                                  qRound(dialog.height() + frame.top() + frame.bottom()));
            const QRect outer = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, outerSize,
                                                    screen->availableGeometry());
            // setGeometry() takes the inner rectangle. On a free area of 1920x1080 at (0, 0), a
            // 400x200 dialog with a frame of 5 at the sides and bottom and 25 on top is 410x230
            // outside; its outer corner is (755, 425) and its inner one (760, 450).
            dialog.setGeometry(
                QRect(outer.topLeft() + QPoint(qRound(frame.left()), qRound(frame.top())),
                      dialog.size()));
        }
    }
    return dialog.exec();
}

} // namespace zettlix

#include "ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>

namespace zettlix {

QWidget* dialogOwner(QWidget* owner)
{
    if (owner)
        return owner;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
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
            dialog.adjustSize();
            dialog.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, dialog.size(),
                                                   screen->availableGeometry()));
        }
    }
    return dialog.exec();
}

} // namespace zettlix

#include "QtMessageService.h"

#include "ModalDialog.h"

#include <QMessageBox>

#include <memory>

namespace zettlix {

QtMessageService::~QtMessageService()
{
    closeAll();
}

int QtMessageService::show(const QString& text, const QString& caption, int flags)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (flags & MessageFlags::IconInformation)
        icon = QMessageBox::Information;
    else if (flags & MessageFlags::IconError)
        icon = QMessageBox::Critical;
    auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::Ok, dialogOwner());
    m_open.append(box.get());
    execModal(*box, false);
    m_open.removeAll(box.get());
    return IdOk;
}

void QtMessageService::closeAll()
{
    for (const auto& box : std::as_const(m_open))
        if (box)
            box->done(QMessageBox::Ok);
}

} // namespace zettlix

/*
 * Shows messages and questions in modal boxes and returns the user's answer as a number. Each call
 * waits in the box's own event loop, and the box stands in m_open meanwhile, so that closeAll()
 * can end it from outside.
 */
#include "QtMessageService.h"

#include "ModalDialog.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace zettlix {

QtMessageService::~QtMessageService()
{
    closeAll();
}

int QtMessageService::show(const QString& text, const QString& caption, int flags)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Information wins if both icon flags are set.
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

// Returns the index of the chosen answer. There must be at least one answer, as the first becomes
// the default button and the last the escape button.
int QtMessageService::ask(const QString& text, const QString& caption, const QStringList& answers)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, caption, text,
                                             QMessageBox::NoButton, dialogOwner());
    QList<QPushButton*> buttons;
    for (const QString& answer : answers)
        buttons.append(box->addButton(answer, answers.size() == 1 || answer != answers.back()
                                                  ? QMessageBox::AcceptRole
                                                  : QMessageBox::RejectRole));
    box->setDefaultButton(buttons.front());
    box->setEscapeButton(buttons.back());
    m_open.append(box.get());
    execModal(*box, false);
    m_open.removeAll(box.get());
    // A box ended without a click, as by closeAll(), has no clicked button and counts as the last
    // answer: 2 of three.
    const auto chosen = buttons.indexOf(qobject_cast<QPushButton*>(box->clickedButton()));
    return chosen < 0 ? int(answers.size()) - 1 : int(chosen);
}

void QtMessageService::closeAll()
{
    // done() ends the box's event loop; the waiting show() or ask() takes the box off the list
    // once execModal() returns.
    for (const auto& box : std::as_const(m_open))
        if (box)
            box->done(QMessageBox::Ok);
}

} // namespace zettlix

#pragma once

#include "MessageService.h"

#include <QList>
#include <QPointer>

class QMessageBox;

namespace zettlix {

// Message boxes on the screen, modal over the window they belong to (ModalDialog.h).
class QtMessageService final : public MessageService
{
public:
    QtMessageService() = default;
    ~QtMessageService() override;

    int show(const QString& text, const QString& caption, int flags) override;
    int ask(const QString& text, const QString& caption, const QStringList& answers) override;
    void closeAll() override;

private:
    QList<QPointer<QMessageBox>> m_open;
};

} // namespace zettlix

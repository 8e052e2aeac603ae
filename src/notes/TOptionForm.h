#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace zettlix {

// The options dialog: whether another user's change is announced by a message box. It
// reads the option when created and writes it when destroyed, however it was closed.
class TOptionForm : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionForm(QWidget* owner = nullptr);
    ~TOptionForm() override;

    QPushButton* OKButton;
    QCheckBox* MessageBoxCheckBox;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
};

extern TOptionForm* OptionForm;

} // namespace zettlix

#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zettlix {

// The new-note dialog: sender and time stamp fixed when it opens, subject, text and the
// private flag entered. OK writes the note and closes the dialog whatever came of it.
class TEingabeForm : public QDialog
{
    Q_OBJECT

public:
    explicit TEingabeForm(QWidget* owner = nullptr);

    void OKButtonClick();

    QPushButton* OKButton;
    QPushButton* AbbrechenButton;
    QLineEdit* Absender;
    QLineEdit* Zeitmarke;
    QCheckBox* Privat;
    QLineEdit* Betref;
    QPlainTextEdit* Notiz;
};

extern TEingabeForm* EingabeForm;

} // namespace zettlix

#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zettlix {

// The new-note dialog: sender and time stamp fixed when it opens, subject, text and the
// private flag entered. OK writes the note and closes the dialog; nothing typed is lost
// when the note is refused.
class TEingabeForm : public QDialog
{
    Q_OBJECT

public:
    explicit TEingabeForm(QWidget* owner = nullptr);

    void OKButtonClick();
    // What goes to the clipboard when the note cannot be written: its text, or its
    // subject where it has none.
    QString typedWords() const;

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

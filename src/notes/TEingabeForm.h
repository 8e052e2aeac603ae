#pragma once

#include <QDateTime>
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
    // The new note's time stamp, shown in Zeitmarke.
    void SetTimeStamp(const QDateTime& stamp);
    QDateTime TimeStamp() const { return m_timeStamp; }
    // Whether OK wrote the note.
    bool Written() const { return m_written; }

    QPushButton* OKButton;
    QPushButton* AbbrechenButton;
    QLineEdit* Absender;
    QLineEdit* Zeitmarke;
    QCheckBox* Privat;
    QLineEdit* Betref;
    QPlainTextEdit* Notiz;

private:
    bool m_written = false;
    QDateTime m_timeStamp;
};

extern TEingabeForm* EingabeForm;

} // namespace zettlix

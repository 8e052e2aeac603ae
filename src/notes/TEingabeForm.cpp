/*
 * Builds the new-note dialog at fixed pixel positions and writes its fields to the database. A
 * click on OK runs OKButtonClick() inside dispatch(), and the click handler sorts failures into
 * those that leave the dialog open and those that close it. OKButtonClick() fills a new record and
 * posts it, while a scope guard tidies up on every way out. The record's time is read back from
 * the field that SetTimeStamp() fills, so that call has to come before OK.
 */
#include "TEingabeForm.h"

#include "Application.h"
#include "CtrlTabTypesATab.h"
#include "DateTimeText.h"
#include "Dispatch.h"
#include "Errors.h"
#include "NotizDataModule.h"
#include "TAenderungThread.h"
#include "TTopikListe.h"
#include "TaskMainForm.h"
#include "ZettlixFormShared.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

namespace zettlix {

TEingabeForm* EingabeForm = nullptr;

namespace {

// Hands back the widget in its own type, so that a control is created, placed and stored in one
// expression.
template <typename Widget>
Widget* place(Widget* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QPoint at)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(at);
    return l;
}

} // namespace

TEingabeForm::TEingabeForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("EingabeForm"));
    setWindowTitle(tr("Neu"));
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setFixedSize(436, 382);

    OKButton = place(new QPushButton(tr("OK"), this), "OKButton", {262, 352, 81, 24});
    OKButton->setDefault(true);
    AbbrechenButton =
        place(new QPushButton(tr("Abbrechen"), this), "AbbrechenButton", {350, 352, 81, 24});
    // A tab control without tabs: only its frame.
    auto* frame = place(new QFrame(this), "EingabeTabControl", {5, 5, 426, 340});
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);

    auto* header = place(new QGroupBox(tr("Notiz-Kopf"), frame), "HeaderGroupBox", {8, 8, 409, 73});
    QLabel* const absenderLabel = label(header, "Label2", tr("Absender"), {16, 20});
    QLabel* const zeitmarkeLabel = label(header, "Label3", tr("Datum/Zeit"), {16, 44});
    Absender =
        place(new QLineEdit(QStringLiteral("Absender"), header), "Absender", {80, 16, 129, 21});
    Absender->setEnabled(false);
    Zeitmarke =
        place(new QLineEdit(QStringLiteral("Zeitmarke"), header), "Zeitmarke", {80, 40, 129, 21});
    Zeitmarke->setEnabled(false);

    auto* input =
        place(new QGroupBox(tr("Notiz-Eingabe"), frame), "EingabeGroupBox", {8, 88, 409, 241});
    Privat = place(new QCheckBox(tr("Privat"), input), "Privat", {16, 24, 97, 17});
    QLabel* const betrefLabel = label(input, "Label1", tr("Betreff"), {16, 60});
    Betref = place(new QLineEdit(QStringLiteral("Betref"), input), "Betref", {56, 56, 337, 21});
    QLabel* const notizLabel = label(input, "Label4", tr("Notiz"), {16, 88});
    Notiz = place(new QPlainTextEdit(input), "Notiz", {16, 104, 377, 124});
    // Each field is named by its label, as a screen reader reads it.
    absenderLabel->setBuddy(Absender);
    zeitmarkeLabel->setBuddy(Zeitmarke);
    betrefLabel->setBuddy(Betref);
    notizLabel->setBuddy(Notiz);
    Notiz->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on from the text to the next control; Ctrl+Tab types a tab.
    Notiz->setTabChangesFocus(true);
    Notiz->installEventFilter(new CtrlTabTypesATab(Notiz));

    // The two disabled fields take no focus and are left out of the chain.
    setTabOrder(OKButton, AbbrechenButton);
    setTabOrder(AbbrechenButton, Privat);
    setTabOrder(Privat, Betref);
    setTabOrder(Betref, Notiz);
    Betref->setFocus();

    // OK closes the dialog once the note is written. What the user can mend (an empty
    // subject, a subject taken) leaves it open with everything typed; any other failure
    // closes it, the text kept on the clipboard. The error is shown first.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // Set inside the dispatched lambda and read after it, which works because the trailing ()
        // runs the lambda on the spot.
        bool mendable = false;
        dispatch(this, [&] {
            try {
                OKButtonClick();
            } catch (const ERequiredFieldError&) {
                mendable = true;
                throw;
            } catch (const EDBEngineError& e) {
                // Only the first engine error decides; an exception with an empty error list
                // counts as not mendable.
                mendable = !e.errors().isEmpty() &&
                           e.errors().front().errorCode == EngineErrorCode::KeyViolation;
                if (mendable)
                    throw;
                // mendable is still false here, so the dialog closes once dispatch() has dealt
                // with the new exception.
                throw zettlixform::keptOnClipboard(e, typedWords());
            } catch (const std::exception& e) {
                throw zettlixform::keptOnClipboard(e, typedWords());
            }
        })();
        // Success also arrives here with mendable false. An accepted dialog therefore does not
        // prove that the note was written; Written() does.
        if (!mendable) {
            accept();
            return;
        }
        Betref->setFocus();
        Betref->selectAll();
    });
    connect(AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TEingabeForm::SetTimeStamp(const QDateTime& stamp)
{
    m_timeStamp = stamp;
    // TimeStamp() returns the stamp as it was passed in, whereas the record gets only what this
    // text preserves.
    Zeitmarke->setText(dateTimeToText(stamp));
}

QString TEingabeForm::typedWords() const
{
    const QString text = Notiz->toPlainText();
    // Only a completely empty text falls back to the subject; a single space counts as text.
    return text.isEmpty() ? Betref->text() : text;
}

void TEingabeForm::OKButtonClick()
{
    Application::instance()->cursor().set(Cursor::HourGlass);
    Table& table = NotizDataModule->SpeichernTable;
    // Runs after a post and after an exception alike: it drops a record left unposted and rebuilds
    // the topic list. The inner dispatch() keeps a failure here from leaving the guard's
    // destructor, which would end the program. The cursor is reset outside it, so a failed rebuild
    // does not leave the hourglass standing.
    const auto cleanUp = qScopeGuard([&table] {
        dispatch(nullptr, [&table] {
            table.cancel();
            TopikListe->Rebuild();
        })();
        Application::instance()->cursor().set(Cursor::Default);
    });
    // The new record is opened before its fields are set, and post() hands it over as a whole.
    table.insert();
    NotizDataModule->SpeichernTableAbsender.setAsString(Absender->text());
    NotizDataModule->SpeichernTableZeitmarke.setAsDateTime(textToDateTime(Zeitmarke->text()));
    NotizDataModule->SpeichernTablePrivat.setAsBoolean(Privat->isChecked());
    NotizDataModule->SpeichernTableBetref.setAsString(Betref->text());
    NotizDataModule->SpeichernTableNotiz.setAsString(Notiz->toPlainText());
    table.post();
    // Reached only when post() did not throw.
    m_written = true;
    // The next change the watcher sees should be this note. A refused note does not get this far,
    // so it cannot make the watcher skip somebody else's change.
    if (TaskMainForm && TaskMainForm->Watcher())
        TaskMainForm->Watcher()->SetIgnoreNextChange(true);
}

} // namespace zettlix

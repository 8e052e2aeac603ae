/*
 * Shows one check box whose state lives in the settings file. The constructor reads it through
 * FormCreate() and the destructor writes it back through FormDestroy(), with nothing stored in
 * between. OK therefore only closes the dialog, and a change is also written when the dialog is
 * closed from its title bar.
 */
#include "TOptionForm.h"

#include "Dispatch.h"
#include "IniFile.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

namespace zettlix {

TOptionForm* OptionForm = nullptr;

TOptionForm::TOptionForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(tr("Optionen"));
    QFont small = font();
    small.setPixelSize(10);
    setFont(small);
    setFixedSize(384, 344);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("HauptPageControl"));
    pages->setAccessibleName(tr("Seiten"));
    pages->setGeometry(5, 5, 374, 302);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("DatenbankTabSheet"));
    pages->addTab(page, tr("Datenbank"));
    auto* group = new QGroupBox(tr("Änderung in Zettlix"), page);
    group->setObjectName(QStringLiteral("AktualisierenGroupBox"));
    group->setGeometry(8, 8, 350, 73);
    MessageBoxCheckBox = new QCheckBox(tr("MessageBox anzeigen"), group);
    MessageBoxCheckBox->setObjectName(QStringLiteral("MessageBoxCheckBox"));
    MessageBoxCheckBox->setGeometry(16, 32, 249, 17);

    OKButton = new QPushButton(tr("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(298, 314, 81, 24);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(pages, OKButton);

    // Comes last because it sets the check box created above.
    dispatch(this, [this] { FormCreate(); })();
}

// The check box is a child widget, deleted only by the base class after this body, so its state
// can still be read here.
TOptionForm::~TOptionForm()
{
    // A failed write reaches the application's exception handler; the dialog goes anyway.
    dispatch(this, [this] { FormDestroy(); })();
}

void TOptionForm::FormCreate()
{
    MessageBoxCheckBox->setChecked(
        IniFile(SettingsFileName.toString()).read(SettingsKeys::MessageBox));
}

void TOptionForm::FormDestroy()
{
    IniFile(SettingsFileName.toString())
        .write(SettingsKeys::MessageBox, MessageBoxCheckBox->isChecked());
}

void TOptionForm::keyPressEvent(QKeyEvent* event)
{
    // No cancel button: Escape leaves the dialog open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepted, so that the key does not travel on to a parent widget.
        event->accept();
        return;
    }
    // QDialog still gets the other keys, which is how Enter presses the default button.
    QDialog::keyPressEvent(event);
}

} // namespace zettlix

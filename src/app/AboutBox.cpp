/*
 * Builds the Info dialog and runs it modally. Execute is the way in: it turns away a second call
 * while the tray form reports the dialog as open, publishes the box through the global pointer,
 * and leaves the resetting of both to a scope guard. The constructor lays the widgets out in fixed
 * pixels, whereas the text lines are measured and centred at run time.
 */
#include "AboutBox.h"

#include "MeiSmoothBlotter.h"
#include "ModalDialog.h"
#include "TaskMainForm.h"
#include "Version.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

namespace zettlix {

TAboutBox* AboutBox = nullptr;

namespace {

// A pixel size keeps the text in proportion to the dialog's fixed pixel geometry, which a point
// size, scaled by the screen's resolution, would not.
QFont pixelFont(const QFont& base, int pixels)
{
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

// A line of the panel, as wide as its text and centred: its width comes from the font's
// metrics, which differ between fonts and scale factors.
QLabel* addLine(QWidget* panel, const char* name, const QString& text, int y, int fontPixels = 0)
{
    auto* label = new QLabel(text, panel);
    label->setObjectName(QLatin1String(name));
    label->setAutoFillBackground(true);
    if (fontPixels > 0)
        label->setFont(pixelFont(label->font(), fontPixels));
    // Comes after the font is set, because the label's width is needed for centring: a label 97
    // wide in the panel of 297 is moved to x = 100.
    label->adjustSize();
    label->move((panel->width() - label->width()) / 2, y);
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("Info"));
    setFont(pixelFont(font(), 11));
    setFixedSize(327, 216);

    m_blotter = new TmeiSmoothBlotter(this);
    m_blotter->setObjectName(QStringLiteral("meiSmoothBlotter1"));
    m_blotter->setGeometry(rect());
    m_blotter->setBorderWidth(8);
    m_blotter->setColor(QColor(0, 128, 0));

    auto* panel = new QFrame(m_blotter);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setGeometry(16, 19, 297, 142);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);

    auto* title = addLine(panel, "Label1", QStringLiteral("Zettlix"), 16, 32);
    auto* version =
        addLine(panel, "Version", tr("Version %1").arg(QLatin1String(ZettlixVersion)), 51);
    for (QLabel* blue : {title, version}) {
        QPalette palette = blue->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        blue->setPalette(palette);
    }

    auto* rule = new QFrame(panel);
    rule->setObjectName(QStringLiteral("Bevel1"));
    rule->setGeometry(40, 75, 225, 2);
    rule->setFrameStyle(QFrame::Box | QFrame::Sunken);
    rule->setLineWidth(1);

    addLine(panel, "Label2", tr("Die Zettlix-Entwickler"), 88);
    const auto* copyright = addLine(panel, "Copyright", QStringLiteral("© 2026 Zettlix"), 104);
    addLine(panel, "Lizenz", tr("Freie Software unter der MIT-Lizenz"),
            copyright->y() + copyright->height() + 1);

    m_okButton = new QPushButton(tr("OK"), m_blotter);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(232, 176, 81, 24);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // No cancel button, so Escape does not close the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::Execute(QWidget* owner)
{
    if (TaskMainForm && TaskMainForm->AboutOpen())
        return;
    if (TaskMainForm)
        TaskMainForm->SetAboutOpen(true);
    // Declared before the box, so it runs after the box is destroyed, and also when creating or
    // showing it throws. The tray form is checked again because it may have gone while the modal
    // loop ran.
    const auto cleanUp = qScopeGuard([] {
        AboutBox = nullptr;
        if (TaskMainForm)
            TaskMainForm->SetAboutOpen(false);
    });
    auto box = std::make_unique<TAboutBox>(dialogOwner(owner));
    AboutBox = box.get();
    execModal(*box, true);
}

} // namespace zettlix

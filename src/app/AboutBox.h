#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace zettlix {

class TmeiSmoothBlotter;

// The About dialog: name, version, authors and copyright on a blotter, one OK button.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner = nullptr);

    // The opening steps shared by the tray menu and the notes window: at most one About
    // dialog exists at a time, guarded by the tray form's AboutOpen.
    static void Execute(QWidget* owner);

    QPushButton& OKButton() const { return *m_okButton; }
    TmeiSmoothBlotter& Blotter() const { return *m_blotter; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TmeiSmoothBlotter* m_blotter;
    QPushButton* m_okButton;
};

// The program-wide reference to the About dialog while it is shown.
extern TAboutBox* AboutBox;

} // namespace zettlix

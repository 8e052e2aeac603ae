/*
 * Lists purged notes beside the text of the chosen one and restores them through two callbacks,
 * one that reads the list and one that brings a note back. reload() fills m_notes and the tree in
 * the same order, so a row of the tree is also the index into m_notes; sorting the tree would
 * break that. A new selection and every completed reload end in showChosen(), which keeps button
 * and text in step with the list.
 */
#include "TGeloeschtForm.h"

#include "DateTimeText.h"
#include "Dispatch.h"
#include "LabelledBox.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zettlix {

TGeloeschtForm::TGeloeschtForm(Source source, QWidget* owner)
    : QDialog(owner), m_source(std::move(source))
{
    setObjectName(QStringLiteral("GeloeschtForm"));
    setWindowTitle(tr("Endgültig gelöschte Notizen"));
    resize(640, 420);

    NotizenList = new QTreeWidget;
    NotizenList->setObjectName(QStringLiteral("NotizenList"));
    NotizenList->setHeaderLabels({tr("Betreff"), tr("Absender"), tr("Gelöscht"), tr("Von")});
    NotizenList->setRootIsDecorated(false);
    NotizenList->setAllColumnsShowFocus(true);
    NotizenList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    NotizMemo = new QTextBrowser;
    NotizMemo->setObjectName(QStringLiteral("NotizMemo"));
    auto* parts = new QSplitter(Qt::Vertical);
    parts->addWidget(labelledBox(tr("&Notizen"), NotizenList));
    parts->addWidget(labelledBox(tr("&Text"), NotizMemo));

    auto* buttons = new QDialogButtonBox;
    ZurueckholenButton = buttons->addButton(tr("&Zurückholen"), QDialogButtonBox::ActionRole);
    ZurueckholenButton->setObjectName(QStringLiteral("ZurueckholenButton"));
    SchliessenButton = buttons->addButton(tr("&Schließen"), QDialogButtonBox::RejectRole);
    SchliessenButton->setObjectName(QStringLiteral("SchliessenButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(parts, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ZurueckholenButton, &QPushButton::clicked, this,
            dispatch(this, [this] { bringBackChosen(); }));
    connect(NotizenList, &QTreeWidget::currentItemChanged, this, [this] { showChosen(); });
    // A failure to read the notes goes to dispatch() instead of out of the constructor.
    dispatch(this, [this] { reload(); })();
    NotizenList->setFocus();
}

void TGeloeschtForm::reload()
{
    // Remembered before clear() drops the current item; without one the first row is taken.
    const int row = NotizenList->currentItem()
                        ? NotizenList->indexOfTopLevelItem(NotizenList->currentItem())
                        : 0;
    // Read before the list is cleared: if reading throws, the old rows and their notes stay
    // together.
    m_notes = m_source.notes();
    NotizenList->clear();
    for (const PurgedNote& note : m_notes) {
        auto* item = new QTreeWidgetItem(NotizenList);
        item->setText(0, note.betref);
        item->setText(1, note.absender);
        item->setText(2, dateTimeToText(note.deletedAt.toLocalTime()));
        item->setText(3, note.deletedBy.isEmpty() ? tr("unbekannt") : note.deletedBy);
    }
    // The row where the one brought back stood, or the last.
    const int count = NotizenList->topLevelItemCount();
    // Of five rows, bringing back row 2 selects the note that moved up to 2; bringing back row 4
    // gives min(4, 3) = 3, the new last row.
    if (count > 0)
        NotizenList->setCurrentItem(NotizenList->topLevelItem(std::min(row, count - 1)));
    // An emptied list gets no new current item, so the button and the text are set here directly.
    showChosen();
}

void TGeloeschtForm::showChosen()
{
    const int row = NotizenList->currentItem()
                        ? NotizenList->indexOfTopLevelItem(NotizenList->currentItem())
                        : -1;
    ZurueckholenButton->setEnabled(row >= 0);
    NotizMemo->setPlainText(row >= 0 ? m_notes[std::size_t(row)].text
                                     : tr("Keine endgültig gelöschte Notiz ist zurückzuholen."));
}

void TGeloeschtForm::bringBackChosen()
{
    const int row = NotizenList->indexOfTopLevelItem(NotizenList->currentItem());
    if (row < 0)
        return;
    // A copy, so that the note stays valid whatever happens to m_notes during the call.
    const PurgedNote note = m_notes[std::size_t(row)];
    try {
        m_source.bringBack(note);
    } catch (...) {
        // The list is read anew after a failure too, since the note may no longer be there to
        // bring back.
        reload();
        throw;
    }
    reload();
}

} // namespace zettlix

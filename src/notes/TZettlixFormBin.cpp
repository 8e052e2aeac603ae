// The recycle bin of the notes window: moving notes into it and back, removing them for
// good, and the grid that shows it.

#include "Application.h"
#include "DatasetTableModel.h"
#include "Errors.h"
#include "NoteMove.h"
#include "NotizDataModule.h"
#include "TDataTopik.h"
#include "TTopikListe.h"
#include "TZettlixForm.h"
#include "TaskMainForm.h"
#include "ZettlixFormShared.h"

#include <QScopeGuard>
#include <QTableView>
#include <QTreeView>

namespace zettlix {

using zettlixform::app;
using zettlixform::ignoreNextChange;

namespace {

// Moves a note between the notes and the bin, then shows the tree anew.
void moveAndRebuild(Dataset& from, Table& into)
{
    app().cursor().set(Cursor::HourGlass);
    const auto cleanUp = qScopeGuard([] { app().cursor().set(Cursor::Default); });
    moveNote(from, into);
    ignoreNextChange();
    TopikListe->Rebuild();
}

} // namespace

void TZettlixForm::LoeschenZettlix(QObject*)
{
    if (!onNotesPage()) {
        Table& bin = NotizDataModule->LoeschenTable;
        StandOnChosenBinRow();
        try {
            bin.remove();
        } catch (...) {
            bin.resetAfterFailure(); // the row was removed by another user: show what is left
            throw;
        }
        return;
    }
    const QModelIndex node = TopicsTreeView->currentIndex();
    if (!node.isValid() || !TopicsTreeView->isVisible())
        return;
    DataTopik = TopikListe->RecordOf(node);
    if (!DataTopik || DataTopik->IsFixedNode())
        return;
    const TDataTopik chosen = *DataTopik;
    if (!SettleEdit())
        return;
    // A save read the tree anew: the note chosen is chosen again, or gone.
    if (!SelectNote(chosen))
        throw EDBEngineError::recordChanged();
    moveAndRebuild(NotizDataModule->NotizQuery, NotizDataModule->LoeschenTable);
}

void TZettlixForm::WiederherstellenZettlix(QObject*)
{
    Table& bin = NotizDataModule->LoeschenTable;
    StandOnChosenBinRow();
    if (bin.eof())
        return;
    moveAndRebuild(bin, NotizDataModule->SpeichernTable);
}

void TZettlixForm::PapierkorbDBGridRowChanged(int row)
{
    // The bin table must stand on the row the user chose, or restore and remove would act
    // on another one.
    if (m_binModel->setCurrentRow(row))
        return;
    NotizDataModule->LoeschenTable.resetAfterFailure();
    throw EDBEngineError::recordChanged();
}

bool TZettlixForm::PapierkorbDBGridEditing(int row)
{
    // A new row may be typed into; a stored one is refused by the data module's guard
    // at the start of the edit, before anything is typed.
    Table& bin = NotizDataModule->LoeschenTable;
    if (bin.state() == DatasetState::Insert && row == m_binModel->currentRow())
        return true;
    if (row != m_binModel->currentRow())
        PapierkorbDBGridRowChanged(row);
    bin.edit();
    return true;
}

void TZettlixForm::StandOnChosenBinRow()
{
    // The row the grid shows as chosen is the one a command acts on, even where the bin
    // table moved on without the grid hearing of it.
    const QModelIndex chosen = PapierkorbDBGrid->currentIndex();
    if (chosen.isValid() && chosen.row() != m_binModel->currentRow() &&
        NotizDataModule->LoeschenTable.state() != DatasetState::Insert)
        PapierkorbDBGridRowChanged(chosen.row());
}

void TZettlixForm::AktualisierenPapierMenuItemClick(QObject*)
{
    NotizDataModule->SpeichernTable.close();
    NotizDataModule->SpeichernTable.open();
    // The bin as it is now, with what others deleted meanwhile marked; the chosen row
    // stays chosen where it is still there. A new bin row being typed stays as it is.
    Table& bin = NotizDataModule->LoeschenTable;
    if (bin.editing())
        return;
    StandOnChosenBinRow();
    bin.refresh();
    TopikListe->Marks.refresh(NotizDataModule->session(),
                              TaskMainForm ? TaskMainForm->CurrentUserName() : QString());
    TopikListe->Marks.announce();
}

} // namespace zettlix

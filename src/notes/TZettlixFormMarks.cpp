// The notes window: the marks of what other users changed since the user last looked.

#include "BinMarksModel.h"
#include "TTopikListe.h"
#include "TZettlixForm.h"

#include <QLabel>
#include <QTableView>

namespace zettlix {

void TZettlixForm::showMarks()
{
    const auto showCount = [this] {
        const int count = TopikListe->Marks.count() + m_binMarks->count();
        MarksLabel->setText(count == 1 ? tr("1 Notiz von anderen geändert")
                                       : tr("%1 Notizen von anderen geändert").arg(count));
        MarksLabel->setVisible(count > 0);
    };
    TopikListe->Marks.onCountChanged = [showCount](int) { showCount(); };
    TopikListe->Marks.onRefreshed = [this] { m_binMarks->refresh(); };
    connect(m_binMarks.get(), &BinMarksModel::countChanged, this, showCount);
    // The user looks at a bin row by clicking it, or by moving to it with the keys.
    connect(PapierkorbDBGrid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { m_binMarks->clear(index.row()); });
    connect(PapierkorbDBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && PapierkorbDBGrid->hasFocus())
                    m_binMarks->clear(current.row());
            });
}

} // namespace zettlix

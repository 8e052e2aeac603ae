// The notes window's search commands.

#include "Exception.h"
#include "IndexBacklog.h"
#include "NotizDataModule.h"
#include "SearchIndex.h"
#include "Session.h"
#include "TZettlixForm.h"
#include "TreeSearch.h"
#include "WordIndex.h"

#include <QProgressDialog>
#include <QStatusBar>
#include <QTabWidget>

namespace zettlix {

namespace {

constexpr int ZettlixPage = 0;

} // namespace

void TZettlixForm::SuchenClick(QObject*)
{
    // The search is the notes page's: from the bin, the page changes first, as the user
    // says of an edit.
    if (ZettlixPageControl->currentIndex() != ZettlixPage) {
        ZettlixPageControl->setCurrentIndex(ZettlixPage);
        if (ZettlixPageControl->currentIndex() != ZettlixPage)
            return;
    }
    ensureSearchIndex();
    m_treeSearch->open();
}

void TZettlixForm::ensureSearchIndex()
{
    if (m_searchIndexChecked)
        return;
    Session& session = NotizDataModule->session();
    m_searchIndexChecked = true;
    // Once for a database that an older Zettlix made, and after many notes were written at
    // once (an import): the notes there are indexed. A few are taken in as the user
    // searches. Without the index (the user stopped it, or may not write the file) a search
    // reads the notes not indexed, which is slow for many.
    QProgressDialog progress(tr("Die Notizen werden für die Suche erschlossen ..."),
                             tr("Abbrechen"), 0, 0, this);
    progress.setWindowTitle(tr("Suchen"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const auto tell = [&progress](qint64 done, qint64 total) {
        progress.setMaximum(int(qMin<qint64>(total, INT_MAX)));
        progress.setValue(int(qMin<qint64>(done, INT_MAX)));
        return !progress.wasCanceled();
    };
    try {
        if (!SearchIndex::exists(session)) {
            SearchIndex::create(session, tell);
            return;
        }
        SearchIndex::makeQueue(session);
        WordIndex::add(session);
        if (IndexBacklog::size(session) >= IndexBacklog::Batch)
            IndexBacklog::catchUp(session, tell);
    } catch (const std::exception& e) {
        // A database this user may only read: the search reads the notes instead.
        HilfeStatusBar->showMessage(exceptionMessage(e));
    }
}

void TZettlixForm::WeitersuchenClick(QObject*)
{
    if (ZettlixPageControl->currentIndex() != ZettlixPage)
        return;
    // Without a search, F3 opens the field as Ctrl+F does.
    ensureSearchIndex();
    m_treeSearch->step(true);
}

void TZettlixForm::ZuruecksuchenClick(QObject*)
{
    if (ZettlixPageControl->currentIndex() != ZettlixPage)
        return;
    ensureSearchIndex();
    m_treeSearch->step(false);
}

} // namespace zettlix

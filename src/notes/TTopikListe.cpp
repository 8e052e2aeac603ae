/*
 * Keeps the topic tree and the note text in step with the database. Rebuild() first lets
 * rebuildChanged() apply just the changes to the model and falls back to a full read; either way
 * the tree's change handler is detached meanwhile and the tree ends on its root with DataTopik
 * null. ShowSelected() turns the current node into a record, points DataTopik at it and has
 * ShowNote() fetch the text.
 */
#include "TTopikListe.h"

#include "DateTimeText.h"
#include "NotizDataModule.h"
#include "TaskMainForm.h"
#include "TopicsModel.h"

#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTreeView>

#include <array>

namespace zettlix {

TTopikListe* TopikListe = nullptr;

namespace {

QString currentUser()
{
    return TaskMainForm ? TaskMainForm->CurrentUserName() : QString();
}

} // namespace

TTopikListe::TTopikListe(std::function<void(bool)> attachChangeHandler)
    : m_attachChangeHandler(std::move(attachChangeHandler)),
      m_model(std::make_unique<TopicsModel>(Marks))
{
    // The group's kind stays the query's German word; only its caption is translated.
    m_model->setCaptions(QStringLiteral("Zettlix"), tr("Offentlich"), tr("Privat"));
}

TTopikListe::~TTopikListe()
{
    // DataTopik may point at m_record, which goes with this object.
    DataTopik = nullptr;
}

QIcon TTopikListe::TopicsImage(Picture picture)
{
    // Indexed by the Picture value, so the order must follow the enum: OffentlichPicture is 3 and
    // takes topic-public.png.
    static const std::array<QIcon, 4> images{
        QIcon(QStringLiteral(":/icons/topic-root.png")),
        QIcon(QStringLiteral(":/icons/topic-note.png")),
        QIcon(QStringLiteral(":/icons/topic-private.png")),
        QIcon(QStringLiteral(":/icons/topic-public.png")),
    };
    return images[std::size_t(picture)];
}

TDataTopik* TTopikListe::RecordOf(const QModelIndex& node)
{
    if (!node.isValid() || node.model() != m_model.get())
        return nullptr;
    m_record = m_model->recordOf(node);
    return &m_record;
}

void TTopikListe::Rebuild()
{
    if (!TreeView)
        return;
    if (m_attachChangeHandler)
        m_attachChangeHandler(false);
    // Guards run in reverse order, also when a read throws: painting resumes first, then the marks
    // are announced, and this one comes last, so the handler misses the move to the root below.
    const auto cleanUp = qScopeGuard([this] {
        if (m_attachChangeHandler)
            m_attachChangeHandler(true);
        if (Memo)
            Memo->clear();
        if (Rebuilt)
            Rebuilt();
    });
    DataTopik = nullptr;
    const QString user = currentUser();
    Marks.refresh(NotizDataModule->session(), user);
    const auto announce = qScopeGuard([this] { Marks.announce(); });
    m_partial = rebuildChanged(user);
    if (!m_partial) {
        TreeView->setUpdatesEnabled(false);
        const auto repaint = qScopeGuard([this] { TreeView->setUpdatesEnabled(true); });
        m_model->reset([&](TopicRows& rows) { m_source.readAll(*NotizDataModule, user, rows); });
        TreeView->expandAll();
    }
    TreeView->setCurrentIndex(m_model->rootIndex());
}

void TTopikListe::RebuildAll()
{
    m_source.forget();
    Rebuild();
}

// False sends Rebuild() on to the full read: the tree does not show this model, the source has no
// set of changes to give, or the model does not take them.
bool TTopikListe::rebuildChanged(const QString& user)
{
    if (TreeView->model() != m_model.get() || m_model->renamedOnScreen())
        return false;
    const std::optional<TopicSource::Changes> changes =
        m_source.changesSince(*NotizDataModule, user, m_model->rows());
    if (!changes)
        return false;
    if (!m_model->apply(*changes)) {
        m_source.forget();
        return false;
    }
    m_model->refresh();
    // Every group open, as after a full read; a group that came back, too.
    TreeView->expand(m_model->rootIndex());
    for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat})
        if (const QModelIndex index = m_model->groupIndex(group); index.isValid())
            TreeView->expand(index);
    return true;
}

void TTopikListe::ShowSelected()
{
    if (!TreeView || !TreeView->isVisible())
        return;
    const QModelIndex current = TreeView->currentIndex();
    DataTopik = RecordOf(current);
    if (!DataTopik)
        return;
    // A fixed node has no note to fetch, yet DataTopik stays on it.
    if (DataTopik->IsFixedNode()) {
        Memo->clear();
        return;
    }
    m_model->clearMark(current);
    ShowNote(*DataTopik);
}

void TTopikListe::ShowNote(const TDataTopik& note)
{
    Query& notiz = NotizDataModule->NotizQuery;
    notiz.close();
    notiz.param(0).setAsString(note.Betref);
    notiz.param(1).setAsDateTime(textToDateTime(note.Zeitmarke));
    notiz.param(2).setAsString(note.Absender);
    notiz.open();
    Memo->setPlainText(NotizDataModule->NotizQueryNotiz.asString());
}

} // namespace zettlix

#include "TTopikListe.h"

#include "DateTimeText.h"
#include "NotizDataModule.h"
#include "TDataTopik.h"
#include "TaskMainForm.h"

#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTreeWidget>

namespace zettlix {

TTopikListe* TopikListe = nullptr;

namespace {

// A node of the tree carrying its record, which lives exactly as long as the node.
class TopikNode : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    TDataTopik record;
};

QTreeWidgetItem* addNode(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& caption,
                         TTopikListe::Picture picture)
{
    auto* node = parent ? new TopikNode(parent) : new TopikNode(tree);
    node->setText(0, caption);
    node->setIcon(0, TTopikListe::TopicsImage(picture));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

QString currentUser()
{
    return TaskMainForm ? TaskMainForm->CurrentUserName() : QString();
}

} // namespace

TTopikListe::TTopikListe(std::function<void(bool)> attachChangeHandler)
    : m_attachChangeHandler(std::move(attachChangeHandler))
{}

TTopikListe::~TTopikListe()
{
    Clear();
}

QIcon TTopikListe::TopicsImage(Picture picture)
{
    static const std::array<QIcon, 4> images{
        QIcon(QStringLiteral(":/icons/topic-root.png")),
        QIcon(QStringLiteral(":/icons/topic-note.png")),
        QIcon(QStringLiteral(":/icons/topic-private.png")),
        QIcon(QStringLiteral(":/icons/topic-public.png")),
    };
    return images[std::size_t(picture)];
}

TDataTopik* TTopikListe::RecordOf(QTreeWidgetItem* node)
{
    auto* topik = dynamic_cast<TopikNode*>(node);
    return topik ? &topik->record : nullptr;
}

void TTopikListe::AddTopik(QTreeWidgetItem* node, const QString& betref, const QString& zeitmarke,
                           const QString& absender)
{
    TDataTopik* record = RecordOf(node);
    record->Betref = betref;
    record->Zeitmarke = zeitmarke;
    record->Absender = absender;
    DataTopik = record;
}

void TTopikListe::Clear()
{
    DataTopik = nullptr;
    if (TreeView)
        TreeView->clear();
}

void TTopikListe::Rebuild()
{
    if (!TreeView)
        return;
    if (m_attachChangeHandler)
        m_attachChangeHandler(false);
    const auto cleanUp = qScopeGuard([this] {
        if (m_attachChangeHandler)
            m_attachChangeHandler(true);
        if (Memo)
            Memo->clear();
    });

    TreeView->setUpdatesEnabled(false);
    const auto repaint = qScopeGuard([this] { TreeView->setUpdatesEnabled(true); });
    Clear();
    Query& topics = NotizDataModule->TopicsQuery;
    topics.close();
    topics.param(0).setAsString(currentUser());
    // Before the topics: the driver may still be fetching their rows while the tree fills.
    Marks.refresh(NotizDataModule->session(), currentUser());
    topics.open();
    const auto announce = qScopeGuard([this] { Marks.announce(); });

    QTreeWidgetItem* root = addNode(nullptr, TreeView, QStringLiteral("Zettlix"), RootPicture);
    AddTopik(root, TDataTopik::RootKey.toString(), {}, {});
    QTreeWidgetItem* group = nullptr;
    QString groupName;
    // Opening stands on the first row.
    for (; !topics.eof(); topics.next()) {
        const QString typ = NotizDataModule->TopicsQueryTyp.asString();
        if (!group || typ != groupName) {
            groupName = typ;
            const bool privat = typ == u"Privat";
            // The group's kind stays the query's German word; only its caption is translated.
            group = addNode(root, nullptr,
                            privat                 ? tr("Privat")
                            : typ == u"Offentlich" ? tr("Offentlich")
                                                   : typ,
                            privat ? PrivatPicture : OffentlichPicture);
            AddTopik(group, (privat ? TDataTopik::PrivatKey : TDataTopik::OffentlichKey).toString(),
                     {}, {});
        }
        const QString betref = NotizDataModule->TopicsQueryBetref.asString();
        QTreeWidgetItem* note = addNode(group, nullptr, betref, NotePicture);
        const QString absender = NotizDataModule->TopicsQueryAbsender.asString();
        AddTopik(note, betref, NotizDataModule->TopicsQueryZeitmarke.asString(), absender);
        if (Marks.mayBeMarked(betref))
            Marks.apply(note, NotizDataModule->TopicsQueryZeitmarke.asDateTime(), absender, betref);
    }
    TreeView->expandAll();
    TreeView->setCurrentItem(root);
}

void TTopikListe::ShowSelected()
{
    if (!TreeView || !TreeView->currentItem() || !TreeView->isVisible())
        return;
    DataTopik = RecordOf(TreeView->currentItem());
    if (!DataTopik)
        return;
    const QString betref = DataTopik->Betref;
    const QString zeitmarke = DataTopik->Zeitmarke;
    if (DataTopik->IsFixedNode()) {
        Memo->clear();
        return;
    }
    Marks.clear(TreeView->currentItem());
    Query& notiz = NotizDataModule->NotizQuery;
    notiz.close();
    notiz.param(0).setAsString(betref);
    notiz.param(1).setAsDateTime(textToDateTime(zeitmarke));
    notiz.open();
    Memo->setPlainText(NotizDataModule->NotizQueryNotiz.asString());
}

} // namespace zettlix

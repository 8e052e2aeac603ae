#pragma once

#include "TDataTopik.h"
#include "TopicFilter.h"
#include "TopicRows.h"
#include "TopicSource.h"

#include <QAbstractItemModel>
#include <QHash>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace zettlix {

class TopicMarks;

// The topic tree's model: the root, under it a group for the public notes and one for
// the user's private ones (each only while it holds notes), under them the notes. It
// holds nothing a node of its own: nodes are made from the compact rows when the view
// asks, and so is the record of a node.
class TopicsModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    struct Note
    {
        TopicRows::Group group;
        int row;
    };

    explicit TopicsModel(TopicMarks& marks, QObject* parent = nullptr);

    void setCaptions(const QString& root, const QString& offentlich, const QString& privat);

    QModelIndex rootIndex() const;
    // Invalid while the group holds no notes.
    QModelIndex groupIndex(TopicRows::Group group) const;
    QModelIndex noteIndex(Note note) const;
    std::optional<Note> noteAt(const QModelIndex& index) const;
    const TopicRows& rows() const { return m_rows; }

    // What a node stands for: a note, or by its fixed key the root or a group.
    TDataTopik recordOf(const QModelIndex& index) const;
    // The node of a note, by its whole key; invalid when the tree does not list it.
    QModelIndex find(const TDataTopik& note) const;

    // Everything anew: fill reads the rows.
    void reset(const std::function<void(TopicRows&)>& fill);
    // Only what changed. False when the result does not hold as many notes as the
    // database said: then it must be read anew.
    bool apply(const TopicSource::Changes& changes);
    // After either: the captions as made, the marks as the marks now say.
    void refresh();
    // Only the notes of these keys from now on, as a search found them; all again without.
    // The rows stay where they are, and so do the marks and the captions typed.
    void setFilter(std::optional<TopicFilter::Keys> keys);
    bool filtered() const { return m_filter.active(); }
    // The notes the tree lists.
    int shownNotes() const;
    // The user looked at the note. Its hint stays the row's description until another
    // note is looked at (TopicMarks::lookedAtHint).
    void clearMark(const QModelIndex& index);
    // The next note after this node, in the tree's order and round to the top again,
    // that carries a mark; invalid when none does.
    QModelIndex nextMarked(const QModelIndex& after) const;
    // A caption typed in place shows what the user typed, which need not be what is
    // stored (a subject cut to its size): until a full read, the rows are not the
    // database's.
    bool renamedOnScreen() const { return m_renamedOnScreen; }
    // A rename was stored: the note's subject as stored, which may be shorter than the
    // caption typed.
    void renameStored(const QModelIndex& index, const QString& subject);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Never shown, but read out: the tree's one column holds the notes.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // What an index's internal id says: the node's parent.
    enum Parent : quintptr
    {
        UnderRoot = 0,
        UnderOffentlich = 1,
        UnderPrivat = 2,
        NoParent = 3,
    };
    int groupPosition(TopicRows::Group group) const;
    std::optional<TopicRows::Group> groupAtPosition(int position) const;
    std::optional<TopicRows::Group> groupAt(const QModelIndex& index) const;
    quint64 keyOf(const TopicRows::Row& row) const;
    // The same for every row of a group, in their order, kept until the rows change: a
    // search filters all of them at each key.
    const std::vector<quint64>& rowKeys(TopicRows::Group group) const;
    // Marks the rows anew; tell: the view learns of each change.
    int markRows(bool tell);
    // What a note's row says of the change the user has not looked at, or nothing.
    QString hintOf(const TopicRows::Row& row) const;
    // tell: the view learns of each change; otherwise the caller resets it.
    bool applyRows(const TopicSource::Changes& changes, bool tell);
    void removeChangedRows(TopicRows::Group group, const std::vector<qint64>& times, bool tell);
    void showGroup(TopicRows::Group group, bool shown, bool tell);
    // After the rows or the filter changed, within a reset: which rows and groups show.
    void showFiltered();
    void setCaption(QString& caption, const QString& made, const QModelIndex& index);

    TopicMarks& m_marks;
    TopicRows m_rows;
    TopicFilter m_filter;
    mutable std::array<std::vector<quint64>, TopicRows::GroupCount> m_rowKeys;
    mutable std::vector<quint64> m_senderParts; // of NoteKey, by sender
    bool m_renamedOnScreen = false;
    // Captions typed in place, until the next full read.
    QHash<quint64, QString> m_typedCaptions;
    static quint64 captionKey(const Note& note);
    std::array<bool, TopicRows::GroupCount> m_shown{};
    QString m_rootCaption;
    std::array<QString, TopicRows::GroupCount> m_groupCaptions;
    // As made; a rename of the root or a group in place lasts until the next rebuild.
    QString m_madeRootCaption;
    std::array<QString, TopicRows::GroupCount> m_madeGroupCaptions;
};

} // namespace zettlix
